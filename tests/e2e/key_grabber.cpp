// Holds the key of a keysym with Shift, as another program's shortcut does, until it is ended:
// the grab nimbra-auto's repair key then cannot have.
// Usage: key_grabber KEYSYM_NUMBER   (prints "grabbed" once it holds the key)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: key_grabber KEYSYM_NUMBER\n", stderr);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("key_grabber: cannot open the display\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto wanted = static_cast<xcb_keysym_t>(std::strtoul(argv[1], nullptr, 0));
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    xcb_keycode_t key = 0;
    if (mapping != nullptr) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; i < count * mapping->keysyms_per_keycode && key == 0; ++i) {
            if (syms[i] == wanted) {
                key = static_cast<xcb_keycode_t>(setup->min_keycode +
                                                 i / mapping->keysyms_per_keycode);
            }
        }
        std::free(mapping);
    }
    if (key == 0) {
        std::fputs("key_grabber: no such key\n", stderr);
        return 1;
    }
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_SHIFT, key,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error != nullptr) {
        std::free(error);
        std::fputs("key_grabber: the key is taken\n", stderr);
        return 1;
    }
    std::puts("grabbed");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
