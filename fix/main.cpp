// nimbra-fix: repairs the selected text in place, for a desktop keyboard shortcut. The text
// comes from the primary selection (the clipboard when nothing is selected), or nimbra-fix
// selects the line or the word before the cursor itself; the result is pasted over it, and the
// clipboard then gets back what it held. Pressed again on what it pasted, it puts the original
// back.

#include "desktop.h"
#include "options.h"
#include "process.h"
#include "report.h"
#include "run_lock.h"
#include "layout_names.h"
#include "text.h"
#include "undo_memory.h"
#include "utf8.h"
#include "x11_desktop.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// How long a repair can be undone by pressing the shortcut again on the pasted text.
constexpr std::chrono::seconds undo_time{300};

std::string join(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

// Says the line on standard error and in a notification; the exit status that goes with it.
int tell(int status, const std::string& message) {
    report::say(message);
    notify(message);
    return status;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The text to repair and where it came from; empty when there is none (then the line why).
struct Source {
    std::string text;
    std::string name;  // "the selected text", "the clipboard's text"
    std::string empty; // the line when there is no text
    bool selected = true; // whether the text is selected in the window (rather than on the clipboard)
};

Source read_source(fix::Desktop& desktop, const fix::Options& options, const fix::Kept& clipboard) {
    if (options.scope != fix::Scope::selection) {
        return {desktop.select(fix::selecting_keys(options.scope)), "the selected text",
                options.scope == fix::Scope::line ? "the line holds no text before the cursor"
                                                  : "there is no word before the cursor"};
    }
    std::string selection = desktop.selection();
    if (!selection.empty()) {
        return {std::move(selection), "the selected text", {}};
    }
    return {fix::text_of(clipboard).value_or(std::string()), "the clipboard's text",
            "nothing is selected and the clipboard holds no text", false};
}

int fix_text(const fix::Options& options) {
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    if (!wayland && variable("DISPLAY").empty()) {
        return report::complain(exit_failure,
                                "no display: neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
    const std::string display =
        wayland ? "wayland-" + variable("WAYLAND_DISPLAY") : variable("DISPLAY");
    const std::optional<fix::RunLock> lock = fix::RunLock::take(display);
    if (!lock) {
        return report::complain(exit_failure,
                                "another nimbra-fix is at work on this display; nothing was changed");
    }
    const std::unique_ptr<fix::Desktop> desktop = wayland ? fix::open_wayland() : fix::open_x11();
    const bool terminal = desktop->in_terminal();
    if (terminal && options.scope != fix::Scope::selection) {
        return tell(exit_failure, "a terminal does not let nimbra-fix select its line; select the "
                                  "text and run nimbra-fix without --line or --word");
    }

    const fix::Kept kept = desktop->clipboard();
    const Source source = read_source(*desktop, options, kept);
    if (source.text.empty()) {
        return report::complain(exit_failure, source.empty);
    }
    if (utf8::find_invalid(source.text) != utf8::npos) {
        return report::complain(exit_failure,
                                source.name + " is not valid UTF-8; nothing was changed");
    }
    const fix::UndoMemory memory = fix::UndoMemory::for_display(display);
    // Pressed again on its own paste, it puts the original back without repairing anything.
    std::optional<std::string> original = memory.original_of(source.text, undo_time);
    const std::string result =
        original ? std::move(*original) : fix::convert(options, source.text);
    if (result == source.text) {
        return report::complain(exit_ok, "the text needs no change");
    }

    if (terminal && source.selected) {
        // A terminal pastes at its cursor, which would leave the old text beside the new.
        desktop->leave(result);
        return tell(exit_left_in_clipboard,
                    "a terminal pastes beside the selection, not over it: the result is in the "
                    "clipboard, paste it in place of the selected text");
    }
    const fix::Pasted pasted = desktop->paste(result, options.keys);
    if (pasted.outcome == fix::Pasted::Outcome::taken) {
        memory.remember(source.text, result);
        desktop->restore(kept);
        if (!kept.lost.empty()) {
            return tell(exit_ok, "the clipboard could not keep what it held as " +
                                     join(kept.lost) + "; the rest is back");
        }
        return exit_ok;
    }
    desktop->leave(result);
    return tell(exit_left_in_clipboard,
                (pasted.outcome == fix::Pasted::Outcome::no_typing
                     ? pasted.reason + "; the result is in the clipboard"
                     : std::string("no window took the paste; the result is in the clipboard")) +
                    ", paste it with Ctrl+V");
}

int run(const std::vector<std::string>& args) {
    fix::Options options;
    try {
        options = fix::parse(args);
    } catch (const fix::UsageError& e) {
        return report::complain(exit_usage, e.what());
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
        return fix_text(options);
    } catch (const keyboard::LayoutError& e) {
        return report::complain(exit_usage, e.what());
    } catch (const fix::DesktopError& e) {
        return report::complain(exit_failure, e.what());
    } catch (const fix::SpawnError& e) {
        if (e.missing()) {
            return report::complain(exit_failure,
                                    e.what() + std::string(" (Debian package ") +
                                        package_of(e.program()) + ")");
        }
        return report::complain(exit_failure, e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    report::set_program_name("nimbra-fix");
    // A tool that ends before it has read all of its input must not end this program too.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        return report::complain(exit_failure, e.what());
    }
}
