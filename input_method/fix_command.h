#pragma once
// nimbra-fix's command as an input method answers it on its socket (control/fix_socket.h):
// "fix line" or "fix word" done in the field it serves, and the line that tells how it went.

#include "input_method/field_fix.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::input_method {

// `fix` does the fix of the scope in the focused field; none when no field it serves tells its
// text (or the field is a password's).
std::string answer_fix_command(std::string_view command,
                               const std::function<std::optional<FixOutcome>(FixScope)>& fix);

} // namespace nimbra::input_method
