#pragma once
// The command line of nimbra-auto-ibus.

#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra::auto_ibus {

struct Options {
    bool help = false;
    bool version = false;
    // Started by ibus-daemon from the component file: the engine's bus name is asked for, the
    // daemon knows the rest. Without it the engine registers its component itself.
    bool ibus = false;
    std::string layouts;          // XKB layout names ("us,ua"); empty for the user's
    bool erase_with_keys = false; // repairs with BackSpace keys everywhere
};

// A command line that cannot be carried out; the message is one line without the program name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args: the arguments after the program name.
Options parse(const std::vector<std::string>& args);

// The text --help prints.
std::string help_text();

// The layouts the engine types on and repairs between: those of --layouts, else those chosen in
// the settings window (auto.conf's layouts=, `chosen`), else none (the user's keyboard's). A
// chosen list that does not parse is left out, and `problem` says so in one line.
std::string layouts_to_use(const Options& options, const std::string& chosen, std::string& problem);

} // namespace nimbra::auto_ibus
