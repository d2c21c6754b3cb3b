#pragma once
// Types keys into the focused window through XTEST (nimbra-fix's key sender), and knows its own
// keys again when they come back as raw events: a test's or another program's XTEST keys come
// from the same device, so only the list of what it sent tells them apart.

#include "typing/typed_line.h"
#include "x11/display.h"
#include "x11/key_sender.h"
#include "x11/keyboard_group.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace nimbra::autotype::x11 {

class Typist {
public:
    // Throws X11Error when the server does not let programs type, or the keyboard has
    // no BackSpace or Shift.
    explicit Typist(nimbra::x11::Display& display);

    xcb_keycode_t backspace_key() const noexcept { return backspace_; }

    void erase(std::size_t characters);
    // Each key at its level (Shift held for level 1), each run of keys of one group with the
    // keyboard locked to that group; the keyboard is left locked to `final_group`.
    void type(const std::vector<typing::Key>& keys, std::uint8_t final_group);
    // Presses and releases the key, with Shift held when `shifted`.
    void tap(xcb_keycode_t key, bool shifted);
    // The key of the keysym, none when the keyboard has none.
    std::optional<xcb_keycode_t> key_of(std::uint32_t keysym) const;
    // Lets go of the modifiers the user still holds, which would change the keys typed.
    void release_held_modifiers() { sender_.release_held_modifiers(); }
    void flush() { display_.flush(); }

    // Whether the raw key event is one it sent, which it then forgets.
    bool own(bool press, std::uint32_t keycode);

private:
    struct Sent {
        bool press;
        xcb_keycode_t key;
        std::chrono::steady_clock::time_point at;
    };

    nimbra::x11::Display& display_;
    nimbra::x11::KeySender sender_;
    nimbra::x11::KeyboardGroup group_;
    xcb_keycode_t backspace_ = 0;
    xcb_keycode_t shift_ = 0;
    std::deque<Sent> sent_;
};

} // namespace nimbra::autotype::x11
