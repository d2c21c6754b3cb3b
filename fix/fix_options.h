#pragma once
// The command line of nimbra-fix.

#include "press/press_options.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nimbra::fix {

using press::Command;
using press::Options;
using press::Scope;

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
