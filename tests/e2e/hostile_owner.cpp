// Owns a selection and answers as a broken or hostile program may: with the text in units of 32
// bits ("format32"), with an incremental transfer whose piece is itself typed INCR ("incr-incr"),
// or with an incremental transfer it leaves halfway by ending ("incr-die"). Its window is mapped,
// so that a test can give it the focus (a selection counts only in the focused program's own
// window). It prints "owned" and the window's id once it owns the selection and runs until ended (or, for incr-die, until it has begun a
// transfer).
// Usage: hostile_owner PRIMARY|CLIPBOARD format32|incr-incr|incr-die TEXT

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Tells the requestor that the answer is in `property`, or with XCB_ATOM_NONE that none comes.
void notify(xcb_connection_t* c, const xcb_selection_request_event_t& request,
            xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

// Announces an incremental transfer of `size` bytes; the requestor deletes the property to ask
// for a piece, which the owner sees as it watches the requestor's properties.
void announce_incr(xcb_connection_t* c, const xcb_selection_request_event_t& request,
                   xcb_atom_t incr, std::uint32_t size) {
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr, 32, 1,
                        &size);
}

// Waits until the requestor deletes a property, as it does to ask for the next piece.
void wait_for_deletion(xcb_connection_t* c) {
    while (xcb_generic_event_t* next = xcb_wait_for_event(c)) {
        const bool deleted = (next->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                             reinterpret_cast<xcb_property_notify_event_t*>(next)->state ==
                                 XCB_PROPERTY_DELETE;
        std::free(next);
        if (deleted) {
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: hostile_owner PRIMARY|CLIPBOARD format32|incr-incr|incr-die TEXT\n",
                   stderr);
        return 2;
    }
    const std::string mode = argv[2];
    const std::string text = argv[3];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("hostile_owner: cannot open the display\n", stderr);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, window);
    const xcb_atom_t selection = atom(c, argv[1]);
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t incr = atom(c, "INCR");
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("owned %u\n", window);
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
            continue;
        }
        const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
        if (request.target == targets) {
            const xcb_atom_t list[] = {targets, utf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                XCB_ATOM_ATOM, 32, 2, list);
            notify(c, request, request.property);
        } else if (request.target == utf8 && mode == "format32") {
            std::string padded = text;
            padded.resize((text.size() + 3) / 4 * 4);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                utf8, 32, static_cast<std::uint32_t>(padded.size() / 4),
                                padded.data());
            notify(c, request, request.property);
        } else if (request.target == utf8) {
            const auto size = static_cast<std::uint32_t>(text.size());
            announce_incr(c, request, incr, size);
            notify(c, request, request.property);
            if (mode != "incr-incr") {
                break; // ends in the middle of the transfer
            }
            // The "piece" asked for is another INCR.
            wait_for_deletion(c);
            announce_incr(c, request, incr, size);
            xcb_flush(c);
        } else {
            notify(c, request, XCB_ATOM_NONE);
        }
    }
    xcb_disconnect(c);
    return 0;
}
