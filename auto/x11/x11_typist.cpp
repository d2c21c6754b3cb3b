#include "auto/x11/x11_typist.h"

#include <exception>

namespace nimbra::autotype::x11 {

namespace {

constexpr std::uint32_t keysym_backspace = 0xff08;
constexpr std::uint32_t keysym_shift = 0xffe1;
// A key sent comes back within milliseconds; one not back by then never will (the server lost
// it), and must not hide a key of the user's.
constexpr std::chrono::seconds echo_time{2};

} // namespace

Typist::Typist(nimbra::x11::Display& display)
    : display_(display), sender_(display), group_(display) {
    const std::vector<xcb_keycode_t> keys = sender_.keycodes({keysym_backspace, keysym_shift});
    backspace_ = keys[0];
    shift_ = keys[1];
    sender_.set_observer([this](std::uint8_t type, xcb_keycode_t key) {
        sent_.push_back({type == XCB_KEY_PRESS, key, std::chrono::steady_clock::now()});
    });
}

void Typist::erase(std::size_t characters) {
    sender_.send({backspace_}, characters);
}

void Typist::type(const std::vector<typing::Key>& keys, std::uint8_t final_group) {
    std::optional<std::uint8_t> locked;
    for (const typing::Key& key : keys) {
        if (locked != key.group) {
            group_.lock(key.group);
            locked = key.group;
        }
        const auto code = static_cast<xcb_keycode_t>(key.keycode);
        if (key.level == 1) {
            sender_.send({shift_, code});
        } else {
            sender_.send({code});
        }
    }
    if (locked != final_group) {
        group_.lock(final_group);
    }
    display_.flush();
}

void Typist::tap(xcb_keycode_t key, bool shifted) {
    if (shifted) {
        sender_.send({shift_, key});
    } else {
        sender_.send({key});
    }
    display_.flush();
}

std::optional<xcb_keycode_t> Typist::key_of(std::uint32_t keysym) const {
    try {
        return sender_.keycodes({keysym})[0];
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Typist::own(bool press, std::uint32_t keycode) {
    const auto now = std::chrono::steady_clock::now();
    while (!sent_.empty() && now - sent_.front().at > echo_time) {
        sent_.pop_front();
    }
    if (sent_.empty() || sent_.front().press != press || sent_.front().key != keycode) {
        return false;
    }
    sent_.pop_front();
    return true;
}

} // namespace nimbra::autotype::x11
