#include "auto/x11/focus_reader.h"

#include <vector>

namespace nimbra::autotype::x11 {

using nimbra::x11::ReplyPtr;

FocusedWindow FocusReader::focused() {
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const xcb_window_t window = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
    if (!known_ || window != last_.id) {
        last_.id = window;
        const xcb_window_t client = window > XCB_INPUT_FOCUS_POINTER_ROOT
                                        ? client_of(window)
                                        : xcb_window_t{XCB_WINDOW_NONE};
        last_.wm_class = client != XCB_WINDOW_NONE ? class_property(client) : std::string();
        last_.pid = client != XCB_WINDOW_NONE ? pid_property(client) : 0;
        // A window without a class yet may be given one before its first key: asked again.
        known_ = !last_.wm_class.empty();
    }
    return last_;
}

void FocusReader::read(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case XCB_DESTROY_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        known_ = false;
        break;
    default:
        break;
    }
}

std::string FocusReader::class_property(xcb_window_t window) {
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!property || property->format != 8) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
    const std::string value(
        bytes, static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
    // "instance\0Class\0": the class is the second string.
    const std::size_t nul = value.find('\0');
    if (nul == std::string::npos) {
        return value;
    }
    const std::string rest = value.substr(nul + 1);
    return rest.substr(0, rest.find('\0'));
}

std::uint32_t FocusReader::pid_property(xcb_window_t window) {
    xcb_connection_t* c = display_.connection();
    ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, display_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 4) {
        return 0;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
}

xcb_window_t FocusReader::client_of(xcb_window_t window) {
    xcb_connection_t* c = display_.connection();
    xcb_window_t top = window;
    for (xcb_window_t at = window; at != XCB_WINDOW_NONE && at != display_.root();) {
        if (!class_property(at).empty()) {
            return at;
        }
        top = at;
        ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr));
        at = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
    }
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
    if (!tree) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (!class_property(children[i]).empty()) {
            return children[i];
        }
    }
    return XCB_WINDOW_NONE;
}

} // namespace nimbra::autotype::x11
