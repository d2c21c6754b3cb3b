#include "auto/control/control_options.h"

#include "auto/control/autostart.h"
#include "control/control_client.h"
#include "control/socket_path.h"
#include "report/report.h"

#include <array>
#include <cstdio>
#include <system_error>
#include <utility>

namespace nimbra::autotype {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;

// The options that ask the daemon, and the command each sends.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> asking{{
    {"--pause", "pause"},
    {"--resume", "resume"},
    {"--status", "status"},
    {"--undo", "undo"},
}};

int ask_daemon(std::string_view option, std::string_view command) {
    std::optional<std::string> answer;
    try {
        answer =
            ask(control_socket_path(), command, std::chrono::milliseconds(answer_milliseconds));
    } catch (const std::system_error& e) {
        return report::complain(exit_failure, e.what());
    }
    if (!answer) {
        return report::complain(exit_failure, "no nimbra-auto runs for this user");
    }
    if (answer->starts_with("error: ")) {
        return report::complain(exit_failure, answer->substr(7));
    }
    if (option == "--status") {
        std::puts(answer->c_str());
    } else if (option == "--undo" && *answer != "undone") {
        return report::complain(exit_failure, *answer);
    }
    return exit_ok;
}

int set_autostart(bool enabled, const std::string& program) {
    try {
        write_user_autostart(enabled, program);
    } catch (const std::runtime_error& e) { // a failed write, or no folder for settings
        return report::complain(exit_failure, e.what());
    }
    report::say((enabled ? "starts with the desktop session from the next log-in: "
                         : "no longer starts with the desktop session: ") +
                user_autostart_path());
    return exit_ok;
}

} // namespace

std::optional<int> run_control_option(const std::vector<std::string>& args,
                                      const std::string& program) {
    if (args.size() != 1) {
        return std::nullopt;
    }
    const std::string& option = args.front();
    for (const auto& [name, command] : asking) {
        if (option == name) {
            return ask_daemon(name, command);
        }
    }
    if (option == "--enable-autostart" || option == "--disable-autostart") {
        return set_autostart(option == "--enable-autostart", program);
    }
    return std::nullopt;
}

std::string control_help_text() {
    return "Start it once per desktop session: run nimbra-auto (it stays, without a window),\n"
           "or let the session start it: nimbra-auto --enable-autostart (--disable-autostart\n"
           "undoes that).\n"
           "\n"
           "  --pause              stop repairing until --resume (the Pause key toggles too)\n"
           "  --resume             repair again\n"
           "  --status             print running or paused\n"
           "  --undo               put the last automatic repair back (so does nimbra-fix's\n"
           "                       shortcut, pressed right after it)\n"
           "  --enable-autostart   start with the desktop session from the next log-in\n"
           "  --disable-autostart  no longer start with it\n"
           "\n"
           "Nothing is read in password fields (over the accessibility bus) nor in the windows\n"
           "of password managers, pinentry, screen lockers, remote desktops, virtual machines\n"
           "and games. Add a window class (xprop WM_CLASS) a line to\n"
           "~/.config/nimbra/auto-exclude to leave more windows alone; !class takes one of\n"
           "those off.\n";
}

} // namespace nimbra::autotype
