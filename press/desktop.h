#pragma once
// The display side of nimbra-fix: the selection, the clipboard and the keys that paste. X11 is
// served from inside the process (x11_desktop); Wayland through wl-paste, wl-copy and wtype.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra::press {

// One data type a clipboard offered, with its data as the owner gave it. On X11 `type` is the
// type the owner labelled the data with (asking for TEXT may give UTF8_STRING) and `format` its
// unit size in bits; on Wayland both are the MIME type and 8.
struct Offer {
    std::string target;
    std::string type;
    int format = 8;
    std::string data;
};

// What the clipboard held while nimbra-fix borrows it: every type it offered, each with its own
// data (none when it was empty), and the types that could not be read and so cannot come back.
struct Kept {
    std::vector<Offer> offers;
    std::vector<std::string> lost;
};

struct Pasted {
    enum class Outcome {
        taken,      // the focused window read the result
        not_taken,  // the keys went out but no window read the result in time
        taken_over, // another program (a clipboard manager) took the clipboard in between, and
                    // the window may have pasted from it
        no_typing,  // the keys could not be sent (the desktop refuses)
    };
    Outcome outcome = Outcome::taken;
    std::string reason; // for no_typing: one line
    std::string when{}; // the desktop's own time of the paste (an X server time), empty if none
};

// What the desktop refused or could not do; what() is one line, and nothing was changed unless
// the line says otherwise.
class DesktopError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // The selected text (the primary selection), empty when nothing is selected.
    virtual std::string selection() = 0;
    // Whether the primary selection is the focused window's own: its owner is the focused
    // top-level window, a window inside it, or another window of the same program. Anything
    // else (a terminal's token, a password shown in a manager) must never be pasted into it.
    virtual bool selection_in_focus() = 0;
    // Whether the primary selection was made after `when` (a Pasted::when), as its owner tells;
    // false when either time is unknown.
    virtual bool selected_since(const std::string& when) = 0;
    // Whether `text`, the primary selection, is selected on screen. A window may go on offering
    // text it selected after that text was deleted: when the focused window offers it and took a
    // key or a click since, the selection's end is moved one character back and forth (Shift+Left,
    // Shift+Right) and must come back as exactly `text`; false otherwise, the selection then as it
    // was or ended.
    virtual bool selection_shown(const std::string& text) = 0;
    // Sends `keys` that select text in the focused window and returns the text they selected,
    // empty when they selected nothing.
    virtual std::string select(const std::string& keys) = 0;
    // With nothing selected: selects `steps` characters before the cursor (Shift+Left) and waits
    // for the selection to read `expected`. Returns what it selected last: `expected`, other
    // text when the text before the cursor is not that (the selection is left as it is), nullopt
    // when nothing was selected.
    virtual std::optional<std::string> reselect(std::size_t steps, const std::string& expected) = 0;
    // Ends a selection that select() or reselect() made, the cursor back where it was: Right
    // ends a selection at its far end in every toolkit.
    virtual void collapse() = 0;
    // What tells the focused window from others for as long as it lives (empty when the desktop
    // does not say which window has the focus).
    virtual std::string focus() = 0;
    // Everything the clipboard holds.
    virtual Kept clipboard() = 0;
    // Whether the focused window is a terminal, which pastes at its cursor, not over a selection.
    virtual bool in_terminal() = 0;
    // Puts `text` on the clipboard (and, for a terminal, the primary selection) and sends `keys`
    // to the focused window; returns once the window has read it, or when it has not within a
    // bounded time.
    virtual Pasted paste(const std::string& text, const std::string& keys) = 0;
    // After paste(): the clipboard gets `kept` back, or is emptied when it was empty.
    virtual void restore(const Kept& kept) = 0;
    // After paste(): `text` stays on the clipboard for the user to paste.
    virtual void leave(const std::string& text) = 0;
    // Locks the keyboard to the group of the layout (its XKB name: "ua", "us"), so that what is
    // typed next is typed in it; false when the desktop does not let it, or has no such group.
    virtual bool lock_layout(const std::string& layout) = 0;
    // Switches Caps Lock off, after a repair of text typed with it on by mistake; a desktop
    // that does not let it leaves it as it is.
    virtual void caps_lock_off() {}
    // `text` becomes the primary selection (what Shift+Insert and a middle click paste in a
    // terminal), the clipboard left as it is.
    virtual void offer_primary(const std::string& text) = 0;
};

// The clipboard's text, if it offers text (in bytes: data in larger units is no text).
std::optional<std::string> text_of(const Kept& clipboard);

// The Wayland desktop of this session; throws SpawnError naming a tool that is not installed,
// before anything is changed.
std::unique_ptr<Desktop> open_wayland();

} // namespace nimbra::press
