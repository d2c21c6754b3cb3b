#include "pause_key.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace nimbra::autotype {

bool PauseKey::pressed(std::uint32_t keysym) {
    if (keysym != XKB_KEY_Pause) {
        return false;
    }
    if (daemon_.paused()) {
        daemon_.resume();
    } else {
        daemon_.pause();
    }
    return true;
}

} // namespace nimbra::autotype
