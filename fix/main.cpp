// nimbra-fix: repairs the selected text in place, for a desktop keyboard shortcut. The text
// comes from the primary selection (the clipboard when nothing is selected), the result is
// pasted over it, and the clipboard then gets back what it held.

#include "desktop.h"
#include "options.h"
#include "process.h"
#include "report.h"
#include "text.h"
#include "utf8.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nimbra;
using namespace std::chrono_literals;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr int exit_left_in_clipboard = 3;

constexpr std::string_view program_name = "nimbra-fix";

// A shortcut has no terminal to show the line in, so it also goes to the desktop's
// notifications where notify-send is installed.
void notify(const std::string& message) {
    try {
        fix::run({"notify-send", "--app-name=nimbra-fix", "nimbra-fix", message}, {}, 1000ms);
    } catch (const fix::SpawnError&) {
    }
}

std::string package_of(const std::string& program) {
    if (program == "wl-copy" || program == "wl-paste") {
        return "wl-clipboard";
    }
    return program;
}

int fix_selection(const fix::Options& options) {
    const std::unique_ptr<fix::Desktop> desktop = fix::open_desktop();
    if (!desktop) {
        return report::complain(program_name, exit_failure,
                                "no display: neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
    fix::Desktop::Snapshot snapshot = desktop->snapshot();
    std::string text = std::move(snapshot.selection);
    const std::optional<fix::Kept>& kept = snapshot.clipboard;
    if (text.empty() && kept && fix::text_type({kept->type})) {
        text = kept->data;
    }
    if (text.empty()) {
        return report::complain(program_name, exit_failure,
                                "nothing is selected and the clipboard holds no text");
    }
    if (utf8::find_invalid(text) != utf8::npos) {
        return report::complain(program_name, exit_failure,
                                "the selected text is not valid UTF-8; nothing was changed");
    }
    const std::string result = fix::convert(options, text);
    if (result == text) {
        return report::complain(program_name, exit_ok, "the text needs no change");
    }

    const fix::Pasted pasted = desktop->paste(result, options.keys);
    if (pasted.outcome == fix::Pasted::Outcome::taken) {
        desktop->restore(kept);
        return exit_ok;
    }
    desktop->leave(result);
    const std::string message =
        (pasted.outcome == fix::Pasted::Outcome::no_typing
             ? pasted.reason + "; the result is in the clipboard"
             : std::string("no window took the paste; the result is in the clipboard")) +
        ", paste it with Ctrl+V";
    report::say(program_name, message);
    notify(message);
    return exit_left_in_clipboard;
}

int run(const std::vector<std::string>& args) {
    fix::Options options;
    try {
        options = fix::parse(args);
    } catch (const fix::UsageError& e) {
        return report::complain(program_name, exit_usage, e.what());
    }
    switch (options.command) {
    case fix::Command::help:
        std::fputs(fix::help_text().c_str(), stdout);
        return exit_ok;
    case fix::Command::version:
        std::fputs("nimbra-fix " NIMBRA_VERSION "\n", stdout);
        return exit_ok;
    case fix::Command::layout:
    case fix::Command::explain:
        break;
    }
    try {
        return fix_selection(options);
    } catch (const fix::SpawnError& e) {
        if (e.missing()) {
            return report::complain(program_name, exit_failure,
                                    e.what() + std::string(" (Debian package ") +
                                        package_of(e.program()) + ")");
        }
        return report::complain(program_name, exit_failure, e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    // A tool that ends before it has read all of its input must not end this program too.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return report::complain(program_name, exit_failure, e.what());
    }
}
