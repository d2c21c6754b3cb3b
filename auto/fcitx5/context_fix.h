#pragma once
// The repair key's fix as the addon does it in an input context, through its surrounding text.

#include "input_method/field_fix.h"

#include <fcitx/inputcontext.h>
#include <optional>

namespace nimbra::auto_fcitx5 {

// The fix pressed in the context's field: its surrounding text read, the edit made through it.
// Nothing when the client tells no surrounding text.
std::optional<input_method::FixOutcome> fix_context(fcitx::InputContext& context,
                                                    input_method::FieldFix& fix,
                                                    input_method::FixScope scope);

} // namespace nimbra::auto_fcitx5
