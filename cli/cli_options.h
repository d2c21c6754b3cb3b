#pragma once
// The command line of nimbra-text.

#include "conversion/sorvandine_rules.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra::cli {

enum class Command { help, version, layout, explain };

struct Options {
    Command command = Command::help;
    bool reverse = false;                           // layout: Ukrainian -> English
    bool auto_direction = false;                    // layout: the direction from each input
    bool smart = false;                             // layout: word by word, with dictionaries
    std::string layouts;                            // --smart: XKB layouts ("us,ru"); empty: own
    std::string lang = "ua";                        // explain
    std::vector<sorvandine_rules::CustomRow> rules; // explain --rule, in order given
    std::vector<std::string> files; // "-" is standard input; none means standard input
};

// A command line that cannot be carried out; the message is one line without the program name.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args: the arguments after the program name.
Options parse(const std::vector<std::string>& args);

// With --auto, a stream's direction is told from at most this many bytes of its start.
inline constexpr std::size_t auto_window = std::size_t{16} << 20;

// The text --help prints.
std::string help_text();

} // namespace nimbra::cli
