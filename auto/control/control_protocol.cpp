#include "control_protocol.h"

#include "report.h"

namespace nimbra::autotype {

namespace {

std::string_view state_of(const Controlled& daemon) {
    return daemon.paused() ? reply::paused : reply::running;
}

// A line ended by CR LF, as some tools send it, is the same command.
std::string_view without_return(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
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
        return std::string(daemon.undo_last() ? reply::undone : reply::nothing_to_undo);
    }
    return "error: unknown command " + report::quoted(command) +
           " (the commands are pause, resume, status and undo)";
}

std::string too_long_reply() {
    return "error: a command is at most " + std::to_string(max_command_bytes) + " bytes long";
}

} // namespace nimbra::autotype
