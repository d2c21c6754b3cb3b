#include "auto/x11/keyboard_state.h"

#include "x11/x11_error.h"

// xcb's XKB header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace nimbra::autotype::x11 {

KeyboardState::KeyboardState(nimbra::x11::Display& display) {
    xcb_connection_t* c = display.connection();
    nimbra::x11::ReplyPtr<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!use || !use->supported || extension == nullptr || !extension->present) {
        throw nimbra::x11::X11Error("the X server has no keyboard extension (XKB)");
    }
    first_event_ = extension->first_event;
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_STATE_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, 0xffff, 0xffff, nullptr);
    nimbra::x11::ReplyPtr<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (state) {
        group_ = state->group;
        modifiers_ = state->mods;
    }
    nimbra::x11::ReplyPtr<xcb_xkb_get_controls_reply_t> controls(
        xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (controls && controls->repeatDelay != 0) {
        repeat_delay_ = controls->repeatDelay;
    }
}

KeyboardState::Change KeyboardState::read(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != first_event_) {
        return Change::none;
    }
    switch (event.pad0) { // the XKB event's own type
    case XCB_XKB_STATE_NOTIFY: {
        const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        group_ = state.group;
        modifiers_ = state.mods;
        return Change::state;
    }
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        // Also sent each time keys come from another device (the user's keyboard after XTEST's):
        // only new keycodes make another keymap.
        const auto& notify = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t&>(event);
        return (notify.changed & XCB_XKB_NKN_DETAIL_KEYCODES) != 0 ? Change::keymap : Change::none;
    }
    case XCB_XKB_MAP_NOTIFY:
        return Change::keymap;
    default:
        return Change::none;
    }
}

} // namespace nimbra::autotype::x11
