#include "auto/x11/raw_input.h"

#include "x11/x11_error.h"

#include <array>
#include <xcb/xinput.h>

namespace nimbra::autotype::x11 {

RawInput::RawInput(nimbra::x11::Display& display) {
    xcb_connection_t* c = display.connection();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    nimbra::x11::ReplyPtr<xcb_input_xi_query_version_reply_t> version(
        extension != nullptr && extension->present
            ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)
            : nullptr);
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 2)) {
        throw nimbra::x11::X11Error(
            "the X server does not tell programs the keys typed (no XInput 2.2)");
    }
    opcode_ = extension->major_opcode;

    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    const xcb_void_cookie_t cookie =
        xcb_input_xi_select_events_checked(c, display.root(), 1, &selection.head);
    nimbra::x11::ReplyPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    if (error) {
        throw nimbra::x11::X11Error("the X server refused to tell the keys typed");
    }
}

std::optional<RawEvent> RawInput::read(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) {
        return std::nullopt;
    }
    const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
    if (raw.extension != opcode_) {
        return std::nullopt;
    }
    switch (raw.event_type) {
    case XCB_INPUT_RAW_KEY_PRESS:
        return RawEvent{RawEvent::Kind::key_press, raw.detail, raw.sourceid, raw.time};
    case XCB_INPUT_RAW_KEY_RELEASE:
        return RawEvent{RawEvent::Kind::key_release, raw.detail, raw.sourceid, raw.time};
    case XCB_INPUT_RAW_BUTTON_PRESS:
        return RawEvent{RawEvent::Kind::button_press, raw.detail, raw.sourceid, raw.time};
    default:
        return std::nullopt;
    }
}

} // namespace nimbra::autotype::x11
