#pragma once
// The repair key's fix as the engine does it in its field, through IBus's surrounding text.

#include "auto/ibus/key_erasing_field.h"
#include "input_method/field.h"
#include "input_method/field_fix.h"
#include "input_method/typist.h"

#include <ibus.h>
#include <optional>

namespace nimbra::auto_ibus {

// The fix pressed in the engine's field: its surrounding text read, the edit made through it.
// Nothing when the client tells no surrounding text. The edit before the cursor goes through the
// typist's own replacement in `client` (the field's text over IBus), so that a client counting
// its deletions in bytes gets it whole as it gets a repair as typed. `erasing`: where the front
// end drops the engine's deletions, the field that erases with keys instead (else null).
std::optional<input_method::FixOutcome>
fix_field(IBusEngine* engine, input_method::FieldFix& fix, input_method::FixScope scope,
          input_method::Typist& typist, input_method::Field& client, KeyErasingField* erasing);

} // namespace nimbra::auto_ibus
