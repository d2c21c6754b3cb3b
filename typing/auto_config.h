#pragma once
// nimbra-auto's settings file, $XDG_CONFIG_HOME/nimbra/auto.conf (else ~/.config/nimbra/auto.conf),
// shared by the X11 daemon, the IBus engine and the settings window: one `name=value` a line,
// `#` starting a comment. It names the daemon's own keys:
//   repair-key=Shift+Pause   repairs the selection or the line just typed, undoes right after
//   pause-key=Pause          pauses and resumes
//   notifications=on         desktop notifications (a word learned); off keeps them quiet
//   layouts=us,ua            the layouts chosen in the settings window; empty: the keyboard's
// A key is modifiers and an X keysym name joined by "+" ("Ctrl+Alt+F12"); "none" takes the key
// away. A line that cannot be read keeps the default and is told of, the rest still counts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::typing {

struct Hotkey {
    // The modifiers, as X numbers them in a key event's state.
    enum Modifier : std::uint16_t {
        shift = 1U << 0,
        control = 1U << 2,
        alt = 1U << 3,
        super = 1U << 6,
    };
    std::uint16_t modifiers = 0;
    std::string keysym; // its X name ("Pause"); empty for no key
    bool operator==(const Hotkey&) const = default;

    bool none() const noexcept { return keysym.empty(); }
    // "Shift+Pause", or "none".
    std::string name() const;
};

// `text` as a key ("shift+pause" reads as Shift+Pause; modifiers in any case, the keysym's case
// kept but for its first letter); nothing when a modifier is unknown or the key is missing.
// Whether the keysym exists is the caller's to check, with the keymap at hand.
std::optional<Hotkey> parse_hotkey(std::string_view text);

struct AutoConfig {
    Hotkey repair_key{Hotkey::shift, "Pause"};
    Hotkey pause_key{0, "Pause"};
    bool notifications = true;
    std::string layouts; // "us,ua", as given; empty for the keyboard's own
    // One line for each line of the file that was left out, naming its number.
    std::vector<std::string> problems;

    // $XDG_CONFIG_HOME/nimbra/auto.conf when XDG_CONFIG_HOME is an absolute path, else
    // ~/.config/nimbra/auto.conf; empty when neither is known.
    static std::string default_path();
    // The settings of the file at `path`: the defaults where it says nothing, or does not exist.
    static AutoConfig read(const std::string& path = default_path());
    // The settings of a file's text.
    static AutoConfig parse(std::string_view text);
};

} // namespace nimbra::typing
