#pragma once
// The Pause key: each press pauses nimbra-auto or lets it go on. Nothing is shown; `nimbra-auto
// --status` tells which. The daemon hands it the presses of the key of its keysym before it
// reads anything, and reads the key no further.

#include "control/controlled.h"

#include <cstdint>

namespace nimbra::autotype {

class PauseKey {
public:
    // The key's keysym (XKB_KEY_Pause).
    static const std::uint32_t keysym;

    explicit PauseKey(Controlled& daemon) : daemon_(daemon) {}
    // The key was pressed: the daemon is paused, or resumed when it was paused.
    void pressed();

private:
    Controlled& daemon_;
};

} // namespace nimbra::autotype
