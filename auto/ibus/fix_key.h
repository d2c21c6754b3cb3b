#pragma once
// The fix key as the engine takes it: its chord from nimbra-auto's settings (repair-key=, else
// Shift+Pause, the X11 daemon's own key), and the fix done in the engine's field through IBus's
// surrounding text.

#include "auto_config.h"
#include "field_fix.h"

#include <ibus.h>
#include <optional>

namespace nimbra::auto_ibus {

class FixChord {
public:
    // "none" matches no key; neither does a keysym IBus does not know.
    explicit FixChord(const typing::Hotkey& key);

    // Whether a key event is the chord's key with exactly its modifiers (Caps Lock and Num Lock
    // aside), pressed or released.
    bool matches(guint keyval, guint state) const noexcept;

private:
    guint keyval_ = IBUS_KEY_VoidSymbol;
    guint modifiers_ = 0;
};

// The fix pressed in the engine's field: its surrounding text read, the edit made through it.
// Nothing when the client tells no surrounding text.
std::optional<FixOutcome> fix_field(IBusEngine* engine, FieldFix& fix, FixScope scope);

} // namespace nimbra::auto_ibus
