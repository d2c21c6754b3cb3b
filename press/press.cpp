#include "press/press.h"

#include "conversion/utf8.h"
#include "keyboard/layout_names.h"
#include "press/auto_undo.h"
#include "press/engine_fix.h"
#include "press/process.h"
#include "press/run_lock.h"
#include "press/text.h"
#include "repair/result_layout.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbra::press {

namespace {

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

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string package_of(const std::string& program) {
    if (program == "wl-copy" || program == "wl-paste") {
        return "wl-clipboard";
    }
    return program;
}

// What a press replaces, and with what.
struct Change {
    std::string text;   // what is selected in the field (or, for a paste at the cursor, nothing)
    std::string result; // what goes in its place
};

// The layout the text is typed in after the change, when the change moved it from one layout to
// another.
std::optional<std::string> layout_of(const Options& options, std::string_view before,
                                     std::string_view after) {
    try {
        const repair::KeyboardLayouts& layouts = keyboard_layouts(options);
        if (const std::optional<std::size_t> layout =
                repair::layout_moved_to(layouts, before, after)) {
            return layouts.names[*layout];
        }
    } catch (const keyboard::LayoutError&) {
    }
    return std::nullopt;
}

// Says why the text before the cursor is not repaired, the cursor put back where it was.
Said refuse_at_cursor(Desktop& desktop, int status, std::string line) {
    desktop.collapse();
    return {status, std::move(line)};
}

// Right after a repair with nothing selected: the text pasted is selected back and checked
// before anything is replaced. When it is not there any more (the user typed on), the selection
// is ended, the cursor back where it was, and the undo forgotten: the key then repairs as usual.
std::optional<Change> undo_change(Desktop& desktop, const UndoMemory& memory,
                                  const UndoMemory::Paste& paste) {
    const std::optional<std::string> selected =
        desktop.reselect(cursor_steps(paste.pasted), paste.pasted);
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
std::optional<Change> cursor_change(Desktop& desktop, const Options& options, Said& said) {
    const std::string nothing = options.scope == Scope::word
                                    ? "there is no word before the cursor"
                                    : "the line holds no text before the cursor";
    const std::string before = desktop.select(select_to_start_keys);
    if (before.empty()) {
        said = {exit_failure, nothing};
        return std::nullopt;
    }
    if (utf8::find_invalid(before) != utf8::npos) {
        said = refuse_at_cursor(desktop, exit_failure,
                                "the text before the cursor is not valid UTF-8; nothing was "
                                "changed");
        return std::nullopt;
    }
    const std::string_view line = last_line(before);
    if (line.find_first_not_of(" \t\r\f\v") == std::string_view::npos) {
        said = refuse_at_cursor(desktop, exit_failure, nothing);
        return std::nullopt;
    }
    std::optional<Replacement> replacement = repair_before_cursor(options, line);
    if (!replacement) {
        said = refuse_at_cursor(desktop, exit_ok, "the text needs no change");
        return std::nullopt;
    }
    std::string span(line.substr(replacement->begin));
    if (span.size() != before.size()) {
        const std::size_t steps = cursor_steps(span);
        if (steps > max_steps) {
            said =
                refuse_at_cursor(desktop, exit_failure,
                                 "the text to replace is longer than " + std::to_string(max_steps) +
                                     " characters; select it and press again");
            return std::nullopt;
        }
        desktop.collapse();
        const std::optional<std::string> selected = desktop.reselect(steps, span);
        if (selected != span) {
            std::string line = "the field did not select the text before the cursor as asked; "
                               "nothing was changed";
            said = selected ? refuse_at_cursor(desktop, exit_failure, std::move(line))
                            : Said{exit_failure, std::move(line)};
            return std::nullopt;
        }
    }
    return Change{std::move(span), std::move(replacement->text)};
}

// The clipboard's text converted, pasted at the cursor.
std::optional<Change> clipboard_change(const Options& options, const Kept& kept, Said& said) {
    const std::optional<std::string> text = text_of(kept);
    if (!text || text->empty()) {
        said = {exit_failure, "the clipboard holds no text"};
        return std::nullopt;
    }
    if (utf8::find_invalid(*text) != utf8::npos) {
        said = {exit_failure, "the clipboard's text is not valid UTF-8; nothing was changed"};
        return std::nullopt;
    }
    Change change{{}, convert(options, *text)};
    if (change.result == *text) {
        said = {exit_ok, "the text needs no change"};
        return std::nullopt;
    }
    return change;
}

// What the press changes in the focused field, found with its own keys where nothing is
// selected; nullopt with `said` telling why nothing is.
// `recent` is the last paste; `last` the same when it went into the focused window.
std::optional<Change> choose_change(const Options& options, Desktop& desktop,
                                    const UndoMemory& memory,
                                    const std::optional<UndoMemory::Paste>& recent,
                                    const std::optional<UndoMemory::Paste>& last, bool terminal,
                                    bool selection_untold, Said& said) {
    // Another program's selection is never taken: the press then repairs the line before the
    // cursor, as with nothing selected.
    std::string selection = options.scope == Scope::automatic && desktop.selection_in_focus()
                                ? desktop.selection()
                                : std::string();
    // A field may go on offering the text it had selected after the paste replaced it; the same
    // text selected anew since the paste is the user's, and is repaired at once.
    if (last && selection == last->original && !desktop.selected_since(last->when)) {
        selection.clear();
    }
    if (!selection.empty() && !terminal && !desktop.selection_shown(selection)) {
        said = {exit_failure, "the window took keys since its text was selected and does not show "
                              "it selected; nothing was changed: select the text and press again"};
        return std::nullopt;
    }
    if (!selection.empty()) {
        if (utf8::find_invalid(selection) != utf8::npos) {
            said = {exit_failure, "the selected text is not valid UTF-8; nothing was changed"};
            return std::nullopt;
        }
        // Pressed again on its own paste, it puts the original back without repairing anything;
        // where the desktop does not tell one window from another, the text alone decides.
        const bool undo =
            recent && selection == recent->pasted && (last || desktop.focus().empty());
        std::string result = undo ? recent->original : convert(options, selection);
        if (result == selection) {
            said = {exit_ok, "the text needs no change"};
            return std::nullopt;
        }
        return Change{std::move(selection), std::move(result)};
    }
    if (selection_untold) {
        said = {exit_failure,
                "the field may hold a selection it tells neither the input method nor the primary "
                "selection; nothing was changed: type a character and press again to repair the "
                "line"};
        return std::nullopt;
    }
    if (terminal) {
        said = {exit_failure, "a terminal does not let nimbra-fix select the text before its "
                              "cursor; select the text and press again"};
        return std::nullopt;
    }
    if (last) {
        if (std::optional<Change> change = undo_change(desktop, memory, *last)) {
            return change;
        }
    }
    return cursor_change(desktop, options, said);
}

// The change pasted in place of its text; what the clipboard held given back.
Said apply(const Options& options, Desktop& desktop, const UndoMemory& memory,
           const std::string& window, const Kept& kept, const Change& change, bool terminal) {
    const std::string& result = change.result;
    if (terminal && !change.text.empty()) {
        // A terminal pastes at its cursor, which would leave the old text beside the new; its
        // Shift+Insert and middle click paste the primary selection, which gets the result.
        desktop.offer_primary(result);
        return {exit_not_pasted,
                "a terminal pastes beside the selection, not over it: the result is the selected "
                "text now (paste it with Shift+Insert or a middle click in place of the old one); "
                "the clipboard is as it was"};
    }
    const Pasted pasted = desktop.paste(result, options.keys);
    switch (pasted.outcome) {
    case Pasted::Outcome::taken:
    case Pasted::Outcome::taken_over:
        // An undo is remembered too: pressed once more, the repair comes back. (After a paste
        // through a clipboard manager, the undo checks the text before putting anything back.)
        if (!change.text.empty()) {
            memory.remember(change.text, result, window, pasted.when);
        }
        if (options.command == Command::layout && !options.keep_layout) {
            if (const std::optional<std::string> layout = layout_of(options, change.text, result)) {
                desktop.lock_layout(*layout);
            }
            if (turns_case(options, change.text)) {
                desktop.caps_lock_off();
            }
        }
        desktop.restore(kept);
        if (!kept.lost.empty()) {
            return {exit_ok,
                    "the clipboard could not keep what it held as " + join(kept.lost) +
                        (kept.offers.empty() ? "; it is empty now" : "; the rest is back")};
        }
        if (pasted.outcome == Pasted::Outcome::taken_over) {
            return {exit_ok, "a clipboard manager took the clipboard during the paste, so whether "
                             "the window pasted could not be seen; the clipboard has its content "
                             "back"};
        }
        return {};
    case Pasted::Outcome::not_taken:
        desktop.restore(kept);
        return {exit_not_pasted, "no window took the paste; nothing was changed and the "
                                 "clipboard has its content back"};
    case Pasted::Outcome::no_typing:
        break;
    }
    desktop.leave(result);
    return {exit_not_pasted,
            pasted.reason + "; the result is in the clipboard, paste it with Ctrl+V"};
}

Said fix_on_display(const Options& options, const DesktopOpener& open, Presser presser) {
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    if (!wayland && variable("DISPLAY").empty()) {
        return {exit_failure, "no display: neither WAYLAND_DISPLAY nor DISPLAY is set"};
    }
    const std::string display =
        wayland ? "wayland-" + variable("WAYLAND_DISPLAY") : variable("DISPLAY");
    const std::optional<RunLock> lock = RunLock::take(display);
    if (!lock) {
        return {exit_failure, "another nimbra-fix is at work on this display; nothing was changed"};
    }
    // Right after nimbra-auto repaired a word as it was typed, the shortcut takes that back.
    if (presser == Presser::shortcut && options.command == Command::layout &&
        options.scope != Scope::clipboard && auto_repair_undone(variable("DISPLAY"))) {
        return {};
    }
    // Where the IBus engine serves the field, it does the fix in the field's own text.
    bool selection_untold = false;
    switch (fixed_by_engine(options)) {
    case EngineFix::repaired:
    case EngineFix::undone:
        return {};
    case EngineFix::unchanged:
        return {exit_ok, "the text needs no change"};
    case EngineFix::empty:
        return {exit_failure, options.scope == Scope::word
                                  ? "there is no word before the cursor"
                                  : "the line holds no text before the cursor"};
    case EngineFix::unsure:
        selection_untold = true;
        break;
    case EngineFix::not_served:
        break;
    }
    // Ready before anything of the desktop's is waited for, so that its time limits are not
    // spent compiling the dictionaries.
    if (options.command == Command::layout && !options.whole) {
        prepare_repair(options);
    }
    const std::unique_ptr<Desktop> desktop = open(wayland);
    return press(options, *desktop, UndoMemory::for_display(display), selection_untold);
}

} // namespace

Said press(const Options& options, Desktop& desktop, const UndoMemory& memory,
           bool selection_untold) {
    const bool terminal = desktop.in_terminal();
    const std::string window = desktop.focus();
    // The last paste, when it went into the window that has the focus now.
    const std::optional<UndoMemory::Paste> recent = memory.last(undo_time);
    std::optional<UndoMemory::Paste> last = recent;
    if (last && (window.empty() || last->window != window)) {
        last.reset();
    }
    const Kept kept = desktop.clipboard();
    Said said;
    const std::optional<Change> change = options.scope == Scope::clipboard
                                             ? clipboard_change(options, kept, said)
                                             : choose_change(options, desktop, memory, recent, last,
                                                             terminal, selection_untold, said);
    if (!change) {
        return said;
    }
    return apply(options, desktop, memory, window, kept, *change, terminal);
}

Said fix_in_place(const Options& options, const DesktopOpener& open, Presser presser) {
    read_layouts_again();
    try {
        return fix_on_display(options, open, presser);
    } catch (const keyboard::LayoutError& e) {
        return {exit_usage, e.what()};
    } catch (const DesktopError& e) {
        return {exit_failure, e.what()};
    } catch (const SpawnError& e) {
        if (e.missing()) {
            return {exit_failure,
                    e.what() + std::string(" (Debian package ") + package_of(e.program()) + ")"};
        }
        return {exit_failure, e.what()};
    }
}

} // namespace nimbra::press
