#pragma once
// The Pause key: each press pauses nimbra-auto or lets it go on. Nothing is shown; `nimbra-auto
// --status` tells which. The daemon's key handler hands every key press to it first.

#include "controlled.h"

#include <cstdint>

namespace nimbra::autotype {

class PauseKey {
public:
    explicit PauseKey(Controlled& daemon) : daemon_(daemon) {}
    // True when the key pressed (its keysym) was the Pause key: the daemon was paused or resumed,
    // and the key is no part of what was typed.
    bool pressed(std::uint32_t keysym);

private:
    Controlled& daemon_;
};

} // namespace nimbra::autotype
