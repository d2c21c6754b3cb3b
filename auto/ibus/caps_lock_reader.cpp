#include "auto/ibus/caps_lock_reader.h"

#include <glib.h>

namespace nimbra::auto_ibus {

bool CapsLockReader::read(char32_t character, bool shift, bool lock_in_state) {
    if (lock_in_state) {
        state_tells_ = true;
    }
    if (state_tells_) {
        on_ = lock_in_state;
        return on_;
    }
    const auto c = static_cast<gunichar>(character);
    if (g_unichar_toupper(c) != g_unichar_tolower(c)) {
        on_ = (g_unichar_isupper(c) != FALSE) != shift;
    }
    return on_;
}

} // namespace nimbra::auto_ibus
