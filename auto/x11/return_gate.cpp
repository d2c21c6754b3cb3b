#include "auto/x11/return_gate.h"

#include <algorithm>
#include <array>

namespace nimbra::autotype::x11 {

namespace {

// A press of ours comes back within milliseconds; one not back by then never will.
constexpr std::chrono::seconds own_time{2};

// Return alone, with Shift, Caps Lock or Num Lock: the presses that type. Those with Control,
// Alt or Super are shortcuts, and a window manager's own grabs of them must stay possible.
constexpr std::uint16_t shift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t lock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t num_lock = XCB_MOD_MASK_2;
constexpr std::array<std::uint16_t, 8> plain_modifiers = {0,
                                                          shift,
                                                          lock,
                                                          num_lock,
                                                          shift | lock,
                                                          shift | num_lock,
                                                          lock | num_lock,
                                                          shift | lock | num_lock};

} // namespace

ReturnGate::ReturnGate(nimbra::x11::Display& display, const std::vector<xcb_keycode_t>& keys)
    : display_(display) {
    xcb_connection_t* c = display_.connection();
    for (const xcb_keycode_t key : keys) {
        for (const std::uint16_t modifiers : plain_modifiers) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                c, 0, display_.root(), modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
            nimbra::x11::ReplyPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
            if (!error) {
                grabs_.emplace_back(key, modifiers); // else another program has it
            }
        }
    }
}

ReturnGate::~ReturnGate() {
    for (const auto& [key, modifiers] : grabs_) {
        xcb_ungrab_key(display_.connection(), key, display_.root(), modifiers);
    }
    display_.flush();
}

bool ReturnGate::holds(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    return std::any_of(grabs_.begin(), grabs_.end(),
                       [&](const auto& grab) { return grab.first == press.detail; });
}

void ReturnGate::pass() {
    xcb_allow_events(display_.connection(), XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
    display_.flush();
}

void ReturnGate::take() {
    xcb_connection_t* c = display_.connection();
    xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    display_.flush();
}

void ReturnGate::expect_own() {
    own_.push_back(std::chrono::steady_clock::now());
}

bool ReturnGate::own() {
    const auto now = std::chrono::steady_clock::now();
    while (!own_.empty() && now - own_.front() > own_time) {
        own_.pop_front();
    }
    if (own_.empty()) {
        return false;
    }
    own_.pop_front();
    return true;
}

} // namespace nimbra::autotype::x11
