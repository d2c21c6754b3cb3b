#include "auto/x11/focus_changes.h"

namespace nimbra::autotype::x11 {

FocusChanges::FocusChanges(nimbra::x11::Display& display) : display_(display) {
    xcb_connection_t* c = display.connection();
    const std::uint32_t root_mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
    // Another client's mask on the root is its own: this only adds ours.
    xcb_change_window_attributes(c, display.root(), XCB_CW_EVENT_MASK, &root_mask);
    nimbra::x11::ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, display.root()), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            follow(children[i]);
        }
    }
    display.flush();
}

void FocusChanges::follow(xcb_window_t window) {
    // Selected on a window that has gone meanwhile, the error is dropped with the rest.
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(display_.connection(), window, XCB_CW_EVENT_MASK, &mask);
}

bool FocusChanges::moves(const xcb_generic_event_t& event) {
    const auto type = event.response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) {
        return false;
    }
    // A grab (the one that holds Return back among them) moves the keyboard for a moment, not
    // the focus.
    const auto mode = reinterpret_cast<const xcb_focus_in_event_t&>(event).mode;
    return mode != XCB_NOTIFY_MODE_GRAB && mode != XCB_NOTIFY_MODE_UNGRAB;
}

void FocusChanges::read(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_CREATE_NOTIFY) {
        return;
    }
    const auto& made = reinterpret_cast<const xcb_create_notify_event_t&>(event);
    if (made.parent == display_.root()) {
        follow(made.window);
        display_.flush();
    }
}

} // namespace nimbra::autotype::x11
