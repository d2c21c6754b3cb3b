// nimbra-fix: repairs the selected text in place, for a desktop keyboard shortcut. The text
// comes from the primary selection; with nothing selected nimbra-fix selects the line or the
// word before the cursor itself. The result is pasted over it, and the clipboard then gets back
// what it held. Pressed again right after, it selects what it pasted and puts the original back.

#include "conversion/utf8.h"
#include "fix/auto_undo.h"
#include "fix/desktop.h"
#include "fix/fix_options.h"
#include "fix/notify/desktop_notifier.h"
#include "fix/process.h"
#include "fix/result_layout.h"
#include "fix/run_lock.h"
#include "fix/text.h"
#include "fix/undo_memory.h"
#include "fix/x11_desktop.h"
#include "keyboard/layout_names.h"
#include "keyboard/system_layouts.h"
#include "report/report.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace nimbra;
using namespace std::chrono_literals;

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;
constexpr int exit_not_pasted = 3;

// A shortcut has no terminal to show the line in: run without one, the line also goes to the
// desktop's notifications.
void notify(const std::string& message) {
    if (::isatty(STDERR_FILENO) == 0) {
        fix::DesktopNotifier("nimbra-fix").notify("nimbra-fix", message);
    }
}

std::string package_of(const std::string& program) {
    if (program == "wl-copy" || program == "wl-paste") {
        return "wl-clipboard";
    }
    return program;
}

// How long a repair can be undone by pressing the shortcut again.
constexpr std::chrono::seconds undo_time{120};
// The most characters selected back key by key (each a Shift+Left).
constexpr std::size_t max_steps = 1000;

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

// What a run replaces, and with what.
struct Change {
    std::string text;   // what is selected in the field (or, for a paste at the cursor, nothing)
    std::string result; // what goes in its place
};

// The layout the text is typed in after the change, when the change moved it from one layout to
// another.
std::optional<std::string> layout_of(const fix::Options& options, std::string_view before,
                                     std::string_view after) {
    try {
        const repair::KeyboardLayouts& layouts = fix::keyboard_layouts(options);
        if (const std::optional<std::size_t> layout = fix::layout_moved_to(layouts, before, after)) {
            return layouts.names[*layout];
        }
    } catch (const keyboard::LayoutError&) {
    }
    return std::nullopt;
}

// Says why the text before the cursor is not repaired, the cursor put back where it was.
int refuse_at_cursor(fix::Desktop& desktop, int status, const std::string& message) {
    desktop.collapse();
    return tell(status, message);
}

// Right after a repair with nothing selected: the text pasted is selected back and checked
// before anything is replaced. When it is not there any more (the user typed on), the selection
// is ended, the cursor back where it was, and the undo forgotten: the key then repairs as usual.
std::optional<Change> undo_change(fix::Desktop& desktop, const fix::UndoMemory& memory,
                                  const fix::UndoMemory::Paste& paste) {
    const std::optional<std::string> selected =
        desktop.reselect(fix::cursor_steps(paste.pasted), paste.pasted);
    if (selected == paste.pasted) {
        return Change{paste.pasted, paste.original};
    }
    memory.forget();
    if (selected) {
        desktop.collapse();
    }
    return std::nullopt;
}

// The text before the cursor, repaired: the line (or its last word) is selected with the keys
// that select to the start of the field, cut out of it, and what changes selected alone.
std::optional<Change> cursor_change(fix::Desktop& desktop, const fix::Options& options,
                                    int& status) {
    const std::string nothing = options.scope == fix::Scope::word
                                    ? "there is no word before the cursor"
                                    : "the line holds no text before the cursor";
    const std::string before = desktop.select(fix::select_to_start_keys);
    if (before.empty()) {
        status = tell(exit_failure, nothing);
        return std::nullopt;
    }
    if (utf8::find_invalid(before) != utf8::npos) {
        status = refuse_at_cursor(desktop, exit_failure,
                                  "the text before the cursor is not valid UTF-8; nothing was "
                                  "changed");
        return std::nullopt;
    }
    const std::string_view line = fix::last_line(before);
    if (line.find_first_not_of(" \t\r\f\v") == std::string_view::npos) {
        status = refuse_at_cursor(desktop, exit_failure, nothing);
        return std::nullopt;
    }
    std::optional<fix::Replacement> replacement = fix::repair_before_cursor(options, line);
    if (!replacement) {
        status = refuse_at_cursor(desktop, exit_ok, "the text needs no change");
        return std::nullopt;
    }
    std::string span(line.substr(replacement->begin));
    if (span.size() != before.size()) {
        const std::size_t steps = fix::cursor_steps(span);
        if (steps > max_steps) {
            status =
                refuse_at_cursor(desktop, exit_failure,
                                 "the text to replace is longer than " + std::to_string(max_steps) +
                                     " characters; select it and press again");
            return std::nullopt;
        }
        desktop.collapse();
        const std::optional<std::string> selected = desktop.reselect(steps, span);
        if (selected != span) {
            const std::string message = "the field did not select the text before the cursor as "
                                        "asked; nothing was changed";
            status = selected ? refuse_at_cursor(desktop, exit_failure, message)
                              : tell(exit_failure, message);
            return std::nullopt;
        }
    }
    return Change{std::move(span), std::move(replacement->text)};
}

int fix_text(const fix::Options& options) {
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    if (!wayland && variable("DISPLAY").empty()) {
        return tell(exit_failure, "no display: neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
    const std::string display =
        wayland ? "wayland-" + variable("WAYLAND_DISPLAY") : variable("DISPLAY");
    const std::optional<fix::RunLock> lock = fix::RunLock::take(display);
    if (!lock) {
        return tell(exit_failure,
                    "another nimbra-fix is at work on this display; nothing was changed");
    }
    // Right after nimbra-auto repaired a word as it was typed, the shortcut takes that back.
    if (options.command == fix::Command::layout && options.scope != fix::Scope::clipboard &&
        fix::auto_repair_undone()) {
        return exit_ok;
    }
    // Ready before anything of the desktop's is waited for, so that its time limits are not
    // spent compiling the dictionaries.
    if (options.command == fix::Command::layout && !options.whole) {
        fix::prepare_repair(options);
    }
    const std::unique_ptr<fix::Desktop> desktop = wayland ? fix::open_wayland() : fix::open_x11();
    const bool terminal = desktop->in_terminal();
    const std::string window = desktop->focus();
    const fix::UndoMemory memory = fix::UndoMemory::for_display(display);
    // The last paste, when it went into the window that has the focus now.
    std::optional<fix::UndoMemory::Paste> last = memory.last(undo_time);
    if (last && (window.empty() || last->window != window)) {
        last.reset();
    }

    const fix::Kept kept = desktop->clipboard();
    std::optional<Change> change;
    int status = exit_ok;
    if (options.scope == fix::Scope::clipboard) {
        const std::optional<std::string> text = fix::text_of(kept);
        if (!text || text->empty()) {
            return tell(exit_failure, "the clipboard holds no text");
        }
        if (utf8::find_invalid(*text) != utf8::npos) {
            return tell(exit_failure,
                        "the clipboard's text is not valid UTF-8; nothing was changed");
        }
        change = Change{{}, fix::convert(options, *text)};
        if (change->result == *text) {
            return tell(exit_ok, "the text needs no change");
        }
    } else {
        std::string selection =
            options.scope == fix::Scope::automatic ? desktop->selection() : std::string();
        // A field may go on offering the text it had selected after the paste replaced it.
        if (last && selection == last->original) {
            selection.clear();
        }
        if (!selection.empty() && !terminal && !desktop->selection_shown(selection)) {
            return tell(exit_failure,
                        "the window took keys since its text was selected and does not show it "
                        "selected; nothing was changed: select the text and press again");
        }
        if (!selection.empty()) {
            if (utf8::find_invalid(selection) != utf8::npos) {
                return tell(exit_failure,
                            "the selected text is not valid UTF-8; nothing was changed");
            }
            // Pressed again on its own paste, it puts the original back without repairing anything.
            std::optional<std::string> original = memory.original_of(selection, undo_time);
            std::string result = original ? std::move(*original) : fix::convert(options, selection);
            if (result == selection) {
                return tell(exit_ok, "the text needs no change");
            }
            change = Change{std::move(selection), std::move(result)};
        } else if (terminal) {
            return tell(exit_failure,
                        "a terminal does not let nimbra-fix select the text before its cursor; "
                        "select the text and press again");
        } else {
            if (last) {
                change = undo_change(*desktop, memory, *last);
            }
            if (!change) {
                change = cursor_change(*desktop, options, status);
            }
        }
    }
    if (!change) {
        return status;
    }
    const std::string& result = change->result;

    if (terminal && !change->text.empty()) {
        // A terminal pastes at its cursor, which would leave the old text beside the new; its
        // Shift+Insert and middle click paste the primary selection, which gets the result.
        desktop->offer_primary(result);
        return tell(exit_not_pasted,
                    "a terminal pastes beside the selection, not over it: the result is the "
                    "selected text now (paste it with Shift+Insert or a middle click in place of "
                    "the old one); the clipboard is as it was");
    }
    const fix::Pasted pasted = desktop->paste(result, options.keys);
    switch (pasted.outcome) {
    case fix::Pasted::Outcome::taken:
    case fix::Pasted::Outcome::taken_over:
        // An undo is remembered too: pressed once more, the repair comes back. (After a paste
        // through a clipboard manager, the undo checks the text before putting anything back.)
        if (!change->text.empty()) {
            memory.remember(change->text, result, window);
        }
        if (options.command == fix::Command::layout && !options.keep_layout) {
            if (const std::optional<std::string> layout =
                    layout_of(options, change->text, result)) {
                desktop->lock_layout(*layout);
            }
        }
        desktop->restore(kept);
        if (!kept.lost.empty()) {
            return tell(exit_ok,
                        "the clipboard could not keep what it held as " + join(kept.lost) +
                            (kept.offers.empty() ? "; it is empty now" : "; the rest is back"));
        }
        if (pasted.outcome == fix::Pasted::Outcome::taken_over) {
            return tell(exit_ok, "a clipboard manager took the clipboard during the paste, so "
                                 "whether the window pasted could not be seen; the clipboard has "
                                 "its content back");
        }
        return exit_ok;
    case fix::Pasted::Outcome::not_taken:
        desktop->restore(kept);
        return tell(exit_not_pasted,
                    "no window took the paste; nothing was changed and the clipboard has its "
                    "content back");
    case fix::Pasted::Outcome::no_typing:
        break;
    }
    desktop->leave(result);
    return tell(exit_not_pasted,
                pasted.reason + "; the result is in the clipboard, paste it with Ctrl+V");
}

int run(const std::vector<std::string>& args) {
    fix::Options options;
    try {
        options = fix::parse(args);
    } catch (const fix::UsageError& e) {
        return tell(exit_usage, e.what());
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
    fix::set_dictionary_build_notice([] { notify("preparing the dictionaries (first use)…"); });
    try {
        return fix_text(options);
    } catch (const keyboard::LayoutError& e) {
        return tell(exit_usage, e.what());
    } catch (const fix::DesktopError& e) {
        return tell(exit_failure, e.what());
    } catch (const fix::SpawnError& e) {
        if (e.missing()) {
            return tell(exit_failure, e.what() + std::string(" (Debian package ") +
                                          package_of(e.program()) + ")");
        }
        return tell(exit_failure, e.what());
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
        return tell(exit_failure, e.what());
    }
}
