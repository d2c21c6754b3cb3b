// Prints the keyboard's locked layout group (0 for the first layout), read through XKB; given a
// group, locks the keyboard to it first, as a layout switcher does.
// Usage: xkb_group [GROUP]

#include <xcb/xcb.h>
// xcb's XKB header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("xkb_group: cannot open the display\n", stderr);
        return 1;
    }
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use != nullptr && use->supported;
    std::free(use);
    if (supported && argc > 1) {
        std::free(xcb_request_check(
            c, xcb_xkb_latch_lock_state_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                                                static_cast<std::uint8_t>(std::atoi(argv[1])), 0, 0,
                                                0)));
    }
    xcb_xkb_get_state_reply_t* state =
        supported
            ? xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr)
            : nullptr;
    if (state == nullptr) {
        std::fputs("xkb_group: the server has no XKB\n", stderr);
        xcb_disconnect(c);
        return 1;
    }
    std::printf("%d\n", static_cast<int>(state->lockedGroup));
    std::free(state);
    xcb_disconnect(c);
    return 0;
}
