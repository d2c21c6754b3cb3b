#pragma once
// What a press of the repair shortcut is asked to do: nimbra-fix's command line, or nimbra-auto's
// repair key, which asks for the defaults.

#include <string>

namespace nimbra::press {

// help and version are nimbra-fix's answers to its command line; a press is layout or explain.
enum class Command { help, version, layout, explain };

// What text is repaired. automatic: the selection, and with nothing selected the line before the
// cursor (or, right after a repair, the text pasted, which gets its original back); line and
// word: what the press selects itself before the cursor; clipboard: the clipboard's text,
// pasted at the cursor.
enum class Scope { automatic, line, word, clipboard };

// The keys that paste by default: Shift+Insert pastes the clipboard in Qt, GTK, browser and
// office text fields alike, and the primary selection in terminals (which gets the same text),
// and the Insert key is the same on every keyboard layout.
inline constexpr const char* default_keys = "shift+Insert";

struct Options {
    Command command = Command::layout;
    std::string lang = "ua";         // explain
    bool whole = false;              // layout: the whole text, not word by word
    std::string layouts{};           // layout: XKB layout names ("us,ru"); empty for the user's
    std::string keys = default_keys; // modifier and key names joined by "+" (keys.h)
    Scope scope = Scope::automatic;
    bool keep_layout = false; // layout: leave the keyboard's layout as it is after a repair
};

// The keys that select the text from the cursor back to the start of the field; the line is cut
// from it, as a wrapped line's start is not where Home goes.
inline constexpr const char* select_to_start_keys = "ctrl+shift+Home";

} // namespace nimbra::press
