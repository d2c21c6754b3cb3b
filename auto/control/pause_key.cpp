#include "auto/control/pause_key.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace nimbra::autotype {

const std::uint32_t PauseKey::keysym = XKB_KEY_Pause;

void PauseKey::pressed() {
    if (daemon_.paused()) {
        daemon_.resume();
    } else {
        daemon_.pause();
    }
}

} // namespace nimbra::autotype
