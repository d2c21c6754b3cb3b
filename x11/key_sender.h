#pragma once
// Keys sent to the focused window through the XTEST extension, as if typed. Every key this
// presses it releases again, on every path: a key left down would go on changing what the user
// types.

#include "x11/display.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nimbra::x11 {

class KeySender {
public:
    // Throws X11Error when the server does not let programs type.
    explicit KeySender(Display& display);
    ~KeySender();
    KeySender(const KeySender&) = delete;
    KeySender& operator=(const KeySender&) = delete;

    // Lets go of the modifiers the user still holds (those of the shortcut that started us), so
    // they do not change the keys sent. They are not pressed again: the user's hand is lifting.
    void release_held_modifiers();
    // The keys of the keysyms; throws X11Error for a key the keyboard does not have.
    std::vector<xcb_keycode_t> keycodes(const std::vector<std::uint32_t>& keysyms) const;
    // Presses the keys in order and releases them in reverse (modifiers first, then the key);
    // the last key is pressed and released `times` times while the others are held.
    void send(const std::vector<xcb_keycode_t>& keys, std::size_t times = 1);

    // As send(), then waits (at most a tenth of a second) until the server has taken the keys
    // in: a key sent just before the program ends is otherwise sometimes dropped.
    void send_and_settle(const std::vector<xcb_keycode_t>& keys);

    // Called with each key event sent (XCB_KEY_PRESS or XCB_KEY_RELEASE) as it is sent: a
    // program that reads the keyboard's events tells its own apart by them.
    using Observer = std::function<void(std::uint8_t type, xcb_keycode_t key)>;
    void set_observer(Observer observer) { observer_ = std::move(observer); }

private:
    xcb_keycode_t keycode(std::uint32_t keysym) const;
    // Waits until the server shows `key` down (or up).
    void wait_for_key(xcb_keycode_t key, bool down);
    void press(xcb_keycode_t key);
    void release_all() noexcept;
    void fake(std::uint8_t type, xcb_keycode_t key);

    Display& display_;
    xcb_keycode_t first_keycode_ = 0;
    int per_keycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    std::vector<xcb_keycode_t> pressed_;
    Observer observer_;
};

} // namespace nimbra::x11
