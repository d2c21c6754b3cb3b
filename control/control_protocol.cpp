#include "control/control_protocol.h"

#include "conversion/utf8.h"
#include "report/report.h"

#include <cstdio>

namespace nimbra::autotype {

namespace {

std::string_view state_of(const Controlled& daemon) {
    return daemon.paused() ? reply::paused : reply::running;
}

constexpr std::string_view not_reading_word = "not-reading";

// A line ended by CR LF, as some tools send it, is the same command.
std::string_view without_return(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

// The command as the error line quotes it: what report::quoted shows of text, and each byte that
// is no UTF-8 as \xNN, so that nothing the client sent reaches a terminal raw.
std::string quoted_command(std::string_view command) {
    std::string shown;
    for (std::size_t bad = utf8::find_invalid(command); bad != std::string_view::npos;
         bad = utf8::find_invalid(command)) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(command[bad]));
        shown += report::printable(command.substr(0, bad)) + escape;
        command.remove_prefix(bad + 1);
    }
    return "'" + shown + report::printable(command) + "'";
}

} // namespace

std::string reply_to(std::string_view line, Controlled& daemon) {
    const std::string_view command = without_return(line);
    if (command == "pause") {
        daemon.pause();
        return std::string(state_of(daemon));
    }
    if (command == "resume") {
        daemon.resume();
        return std::string(state_of(daemon));
    }
    if (command == "status") {
        return std::string(state_of(daemon));
    }
    if (command == "undo") {
        if (!daemon.undo_last()) {
            return std::string(reply::nothing_to_undo);
        }
        const std::string problem = daemon.learning_problem();
        return problem.empty() ? std::string(reply::undone)
                               : std::string(reply::undone) + "; " + problem;
    }
    if (command == "state" || command == watch_command) {
        return state_line(daemon.status());
    }
    if (command == "reload") {
        daemon.reload();
        return std::string(reply::reloaded);
    }
    return "error: unknown command " + quoted_command(command) +
           " (the commands are pause, resume, status, state, watch, reload and undo)";
}

std::string state_line(const Status& status) {
    std::string line(status.state == Status::State::paused        ? reply::paused
                     : status.state == Status::State::not_reading ? not_reading_word
                                                                  : reply::running);
    const auto field = [&line](std::string_view name, std::string_view value) {
        line += '\t';
        line += name;
        line += '=';
        for (const char c : value) {
            // A value is one field of one line: its control characters become spaces.
            line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    };
    field("layout", status.layout);
    field("before", status.before);
    field("after", status.after);
    if (!status.display.empty()) {
        field("display", status.display);
    }
    return line;
}

std::optional<Status> parse_state_line(std::string_view line) {
    line = without_return(line);
    const std::size_t first_tab = line.find('\t');
    const std::string_view word = line.substr(0, first_tab);
    Status status;
    if (word == reply::running) {
        status.state = Status::State::running;
    } else if (word == reply::paused) {
        status.state = Status::State::paused;
    } else if (word == not_reading_word) {
        status.state = Status::State::not_reading;
    } else {
        return std::nullopt;
    }
    std::string_view rest =
        first_tab == std::string_view::npos ? std::string_view{} : line.substr(first_tab + 1);
    while (!rest.empty()) {
        const std::size_t tab = rest.find('\t');
        const std::string_view field = rest.substr(0, tab);
        rest = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = field.substr(0, equals);
        const std::string value(field.substr(equals + 1));
        if (name == "layout") {
            status.layout = value;
        } else if (name == "before") {
            status.before = value;
        } else if (name == "after") {
            status.after = value;
        } else if (name == "display") {
            status.display = value;
        }
    }
    return status;
}

std::string too_long_reply() {
    return "error: a command is at most " + std::to_string(max_command_bytes) + " bytes long";
}

} // namespace nimbra::autotype
