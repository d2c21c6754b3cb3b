#pragma once
// Holds Return back for a moment: the word before it is repaired before the window gets it (a
// terminal runs the line at once, a chat sends it). Return and keypad Enter are grabbed on the
// root window in the synchronous mode, so the keyboard waits at each press until the daemon lets
// it go on: on to the focused window as it was (pass), or taken (take), to be typed again after
// the repair. Only Return alone or with Shift, Caps Lock or Num Lock is held: with Control, Alt or
// Super it is a shortcut, which a window manager may grab itself. Without the grab (another
// program holds one) Return goes by untouched.

#include "x11/display.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace nimbra::autotype::x11 {

class ReturnGate {
public:
    // `keys`: the keycodes to hold back.
    ReturnGate(nimbra::x11::Display& display, const std::vector<xcb_keycode_t>& keys);
    ~ReturnGate();
    ReturnGate(const ReturnGate&) = delete;
    ReturnGate& operator=(const ReturnGate&) = delete;

    // Whether the event is a press it holds back (every such press must be passed or taken).
    bool holds(const xcb_generic_event_t& event) const;
    // The key it holds goes on to the focused window as if it had never been held.
    void pass();
    // The key it holds is kept from the window; the keyboard goes on.
    void take();

    // A press of ours is on its way: when it comes to be held, it is passed.
    void expect_own();
    // Whether the press held is one of ours (then forgotten).
    bool own();

private:
    nimbra::x11::Display& display_;
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> grabs_; // key and modifiers
    std::deque<std::chrono::steady_clock::time_point> own_;
};

} // namespace nimbra::autotype::x11
