#include "auto/control/control_options.h"

#include "control/autostart.h"
#include "control/control_client.h"
#include "control/control_protocol.h"
#include "control/socket_path.h"
#include "report/report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>
#include <utility>

namespace nimbra::autotype {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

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
    } else if (option == "--undo" && *answer != reply::undone) {
        // Put back, but the word is not learned; or nothing to put back.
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

bool is_control_option(std::string_view arg) {
    return arg == "--enable-autostart" || arg == "--disable-autostart" ||
           std::any_of(asking.begin(), asking.end(),
                       [arg](const auto& entry) { return entry.first == arg; });
}

// What is wrong with a control option given beside `other`: each of them is the whole command.
std::string combination_error(std::string_view option, std::string_view other) {
    if (is_control_option(other)) {
        return std::string(option) + " and " + std::string(other) + " cannot be combined";
    }
    if (other.starts_with('-')) {
        return std::string(option) +
               " cannot be combined with other options: " + report::quoted(other);
    }
    return std::string(option) + " takes no argument: " + report::quoted(other);
}

} // namespace

std::optional<int> run_control_option(const std::vector<std::string>& args,
                                      const std::string& program) {
    const auto control = std::find_if(
        args.begin(), args.end(), [](const std::string& arg) { return is_control_option(arg); });
    const bool asks_help = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg == "--help" || arg == "--version";
    });
    if (control == args.end() || asks_help) {
        return std::nullopt;
    }
    if (args.size() > 1) {
        const std::string& other = control == args.begin() ? args[1] : args.front();
        return report::complain(exit_usage,
                                combination_error(*control, other) + "; see nimbra-auto --help");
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
