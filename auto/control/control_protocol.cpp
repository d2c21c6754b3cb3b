#include "control_protocol.h"

#include "report.h"

namespace nimbra::autotype {

namespace {

std::string_view state_of(const Controlled& daemon) {
    return daemon.paused() ? reply::paused : reply::running;
}

std::string_view trimmed(std::string_view line) {
    constexpr std::string_view blanks = " \t\r";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

} // namespace

std::string reply_to(std::string_view line, Controlled& daemon) {
    const std::string_view command = trimmed(line);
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
        return std::string(daemon.undo_last() ? reply::undone : reply::nothing_to_undo);
    }
    return "error: unknown command " + report::quoted(command) +
           " (the commands are pause, resume, status and undo)";
}

std::string too_long_reply() {
    return "error: a command is at most " + std::to_string(max_command_bytes) + " bytes long";
}

} // namespace nimbra::autotype
