#pragma once
// The command line of nimbra-fix.

#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra::fix {

enum class Command { help, version, layout, explain };

// What text is repaired: the selection, or what nimbra-fix selects itself before the cursor.
enum class Scope { selection, line, word };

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
    Scope scope = Scope::selection;
};

// The keys that select the text of `scope` (not Scope::selection) from the cursor back.
const char* selecting_keys(Scope scope);

// A command line that cannot be carried out; the message is one line without the program name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args: the arguments after the program name.
Options parse(const std::vector<std::string>& args);

// The text --help prints.
std::string help_text();

} // namespace nimbra::fix
