#include "return_gate.h"

#include <algorithm>

namespace nimbra::autotype::x11 {

namespace {

// A press of ours comes back within milliseconds; one not back by then never will.
constexpr std::chrono::seconds own_time{2};

} // namespace

ReturnGate::ReturnGate(fix::x11::Display& display, const std::vector<xcb_keycode_t>& keys)
    : display_(display) {
    xcb_connection_t* c = display_.connection();
    for (const xcb_keycode_t key : keys) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            c, 0, display_.root(), XCB_MOD_MASK_ANY, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
        fix::x11::ReplyPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        if (!error) {
            keys_.push_back(key); // else another program has it: it goes by untouched
        }
    }
}

ReturnGate::~ReturnGate() {
    for (const xcb_keycode_t key : keys_) {
        xcb_ungrab_key(display_.connection(), key, display_.root(), XCB_MOD_MASK_ANY);
    }
    display_.flush();
}

bool ReturnGate::holds(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    return std::find(keys_.begin(), keys_.end(), press.detail) != keys_.end();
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
