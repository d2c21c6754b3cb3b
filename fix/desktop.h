#pragma once
// The display side of nimbra-fix: the selection, the clipboard and the keys that paste, on X11
// through xclip and xdotool, on Wayland through wl-paste, wl-copy and wtype.

#include <memory>
#include <optional>
#include <string>

namespace nimbra::fix {

// What the clipboard held, in one data type, while nimbra-fix borrows it.
struct Kept {
    std::string type;
    std::string data;
};

struct Pasted {
    enum class Outcome {
        taken,     // the focused window read the result
        not_taken, // the keys went out but no window read the result in time
        no_typing, // the keys could not be sent (no tool, or the desktop refuses)
    };
    Outcome outcome = Outcome::taken;
    std::string reason; // for no_typing: one line
};

// The tools' failures (a tool missing, a clipboard that cannot be set); what() is one line.
class DesktopError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // The selected text (the primary selection), empty when nothing is selected, and the
    // clipboard's contents in the type kept_type() picks, nullopt when it is empty.
    struct Snapshot {
        std::string selection;
        std::optional<Kept> clipboard;
    };
    virtual Snapshot snapshot() = 0;
    // Puts `text` on the clipboard and the primary selection and sends `keys` to the focused
    // window; returns once the window has read it, or when it has not within a bounded time.
    virtual Pasted paste(const std::string& text, const std::string& keys) = 0;
    // After paste(): the clipboard gets `kept` back, or is emptied when it was empty.
    virtual void restore(const std::optional<Kept>& kept) = 0;
    // After paste(): `text` stays on the clipboard for the user to paste.
    virtual void leave(const std::string& text) = 0;
};

// The desktop of this session: Wayland when WAYLAND_DISPLAY is set, X11 when DISPLAY is;
// nullptr when neither.
std::unique_ptr<Desktop> open_desktop();

} // namespace nimbra::fix
