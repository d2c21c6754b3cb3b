#pragma once
// The keys pressed and released and the mouse buttons pressed anywhere on the display, as
// XInput2 raw events on the root window: they come whichever window has the focus, under any
// window manager or none, and take nothing from the windows that get the keys.

#include "x11/display.h"

#include <cstdint>
#include <optional>

namespace nimbra::autotype::x11 {

struct RawEvent {
    enum class Kind { key_press, key_release, button_press };
    Kind kind;
    std::uint32_t detail; // the keycode, or the button
    std::uint16_t source; // the slave device it came from
    std::uint32_t time;   // the server's time, in milliseconds
};

class RawInput {
public:
    // Throws X11Error when the server has no XInput 2.2.
    explicit RawInput(nimbra::x11::Display& display);

    // The raw event, none when `event` is something else.
    std::optional<RawEvent> read(const xcb_generic_event_t& event) const;

private:
    std::uint8_t opcode_ = 0;
};

} // namespace nimbra::autotype::x11
