#pragma once
// The keyboard's layout group and modifiers as XKB has them at each key: followed from its state
// events, which come in order with the raw key events, so each key is read in the state it was
// typed in.

#include "x11/display.h"

#include <cstdint>

namespace nimbra::autotype::x11 {

class KeyboardState {
public:
    enum class Change { none, state, keymap };

    // Throws X11Error when the server has no XKB.
    explicit KeyboardState(nimbra::x11::Display& display);

    // What the event changed: the state, the keymap (another layout, another keyboard), or
    // nothing of XKB's.
    Change read(const xcb_generic_event_t& event);

    std::uint8_t group() const noexcept { return group_; }
    // The effective modifiers (XCB_MOD_MASK_*).
    std::uint16_t modifiers() const noexcept { return modifiers_; }
    // How long a key is held before the server repeats it, in milliseconds. Repeated keys come
    // as no raw events.
    std::uint32_t repeat_delay() const noexcept { return repeat_delay_; }

private:
    std::uint8_t first_event_ = 0;
    std::uint8_t group_ = 0;
    std::uint16_t modifiers_ = 0;
    std::uint32_t repeat_delay_ = 500;
};

} // namespace nimbra::autotype::x11
