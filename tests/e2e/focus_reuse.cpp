// The class nimbra-auto reads for the focused window when a window goes and another one is
// made under its id, as the server does when a closed client's ids go to the next one.
// Prints the class read for the first window and then for the second.
// Usage: focus_reuse (on $DISPLAY)

#include "auto/x11/focus_changes.h"
#include "auto/x11/focus_reader.h"
#include "x11/display.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

namespace {

void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void make_focused(xcb_connection_t* c, xcb_window_t root, xcb_window_t window,
                  std::string_view wm_class) {
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wm_class.size()), wm_class.data());
    xcb_map_window(c, window);
    sync(c);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync(c);
}

} // namespace

int main() {
    try {
        nimbra::x11::Display display(nullptr);
        nimbra::autotype::x11::FocusReader reader(display);
        nimbra::autotype::x11::FocusChanges changes(display);
        sync(display.connection());

        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        const xcb_window_t window = xcb_generate_id(other);
        make_focused(other, root, window, std::string_view("field\0Field\0", 12));
        std::printf("%s\n", reader.focused().wm_class.c_str());

        xcb_destroy_window(other, window);
        make_focused(other, root, window, std::string_view("nimbra\0Nimbra\0", 14));
        // The reply comes after every event the other client's requests made.
        sync(display.connection());
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection())) {
            const nimbra::x11::Event owned(event);
            changes.read(*event);
            reader.read(*event);
        }
        std::printf("%s\n", reader.focused().wm_class.c_str());
        xcb_disconnect(other);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "focus_reuse: %s\n", e.what());
        return 1;
    }
}
