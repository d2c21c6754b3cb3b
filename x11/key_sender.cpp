#include "x11/key_sender.h"

#include "x11/x11_error.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <xcb/xtest.h>

namespace nimbra::x11 {

namespace {

// Shift, Control, Caps and Shift Lock, Meta, Alt, Super, Hyper (XK_Shift_L ... XK_Hyper_R), and
// AltGr (ISO_Level3_Shift).
bool is_modifier(xcb_keysym_t keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xfe03;
}

} // namespace

KeySender::KeySender(Display& display) : display_(display) {
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_test_get_version_reply_t> version(
        xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr));
    if (!version) {
        throw X11Error("the X server does not let programs type (no XTEST extension)");
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    first_keycode_ = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first_keycode_, count), nullptr));
    if (!mapping) {
        throw X11Error("cannot read the keyboard mapping");
    }
    per_keycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
}

KeySender::~KeySender() {
    release_all();
}

xcb_keycode_t KeySender::keycode(std::uint32_t keysym) const {
    if (per_keycode_ == 0) {
        return 0;
    }
    // The unshifted place first: a key found only in a shifted place would need Shift too.
    for (int column = 0; column < per_keycode_; ++column) {
        for (std::size_t i = static_cast<std::size_t>(column); i < keysyms_.size();
             i += static_cast<std::size_t>(per_keycode_)) {
            if (keysyms_[i] == keysym) {
                return static_cast<xcb_keycode_t>(first_keycode_ +
                                                  i / static_cast<std::size_t>(per_keycode_));
            }
        }
    }
    return 0;
}

void KeySender::release_held_modifiers() {
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keymap || per_keycode_ == 0) {
        return;
    }
    for (std::size_t code = first_keycode_; code < 256; ++code) {
        const bool down = (keymap->keys[code / 8] >> (code % 8)) & 1;
        const std::size_t at = (code - first_keycode_) * static_cast<std::size_t>(per_keycode_);
        if (down && at < keysyms_.size() && is_modifier(keysyms_[at])) {
            fake(XCB_KEY_RELEASE, static_cast<xcb_keycode_t>(code));
        }
    }
    display_.flush();
}

std::vector<xcb_keycode_t> KeySender::keycodes(const std::vector<std::uint32_t>& keysyms) const {
    std::vector<xcb_keycode_t> codes;
    for (const std::uint32_t keysym : keysyms) {
        const xcb_keycode_t code = keycode(keysym);
        if (code == 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", keysym);
            throw X11Error(std::string("the keyboard has no key for keysym ") + hex +
                               "; nothing was changed");
        }
        codes.push_back(code);
    }
    return codes;
}

void KeySender::send(const std::vector<xcb_keycode_t>& keys, std::size_t times) {
    if (keys.empty() || times == 0) {
        return;
    }
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        press(keys[i]);
    }
    for (std::size_t i = 1; i < times; ++i) {
        fake(XCB_KEY_PRESS, keys.back());
        fake(XCB_KEY_RELEASE, keys.back());
    }
    press(keys.back());
    release_all();
}

void KeySender::send_and_settle(const std::vector<xcb_keycode_t>& keys) {
    if (keys.empty()) {
        return;
    }
    for (const xcb_keycode_t key : keys) {
        press(key);
    }
    xcb_flush(display_.connection());
    wait_for_key(keys.back(), true);
    release_all();
    wait_for_key(keys.back(), false);
}

void KeySender::wait_for_key(xcb_keycode_t key, bool down) {
    xcb_connection_t* c = display_.connection();
    const auto deadline = Clock::now() + std::chrono::milliseconds(100);
    do {
        ReplyPtr<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        if (!keymap || (((keymap->keys[key / 8] >> (key % 8)) & 1) != 0) == down) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < deadline);
}

void KeySender::press(xcb_keycode_t key) {
    pressed_.push_back(key);
    fake(XCB_KEY_PRESS, key);
}

void KeySender::fake(std::uint8_t type, xcb_keycode_t key) {
    if (observer_) {
        observer_(type, key);
    }
    xcb_test_fake_input(display_.connection(), type, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                        0);
}

void KeySender::release_all() noexcept {
    while (!pressed_.empty()) {
        fake(XCB_KEY_RELEASE, pressed_.back());
        pressed_.pop_back();
    }
    xcb_flush(display_.connection());
}

} // namespace nimbra::x11
