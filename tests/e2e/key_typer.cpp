// Types text as physical keys through XTEST, one key at a time, as a user types: each character
// is the key that gives it on the keymap's first layout (Shift held for its second level), and
// what that key gives depends on the layout group the keyboard is locked to, as on a real
// keyboard. "\n" is Return, "\b" BackSpace. After each space it prints "space" and the wall-clock
// time in nanoseconds at which the server took the key, so a test can time what follows.
// Usage: key_typer DELAY_MS TEXT

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

struct Mapping {
    xcb_keycode_t first = 0;
    int per_key = 0;
    std::vector<xcb_keysym_t> keysyms;

    // The key with the keysym in the first group's levels, and whether it needs Shift.
    bool find(xcb_keysym_t keysym, xcb_keycode_t& key, bool& shift) const {
        for (int column = 0; column < 2 && column < per_key; ++column) {
            for (std::size_t i = static_cast<std::size_t>(column); i < keysyms.size();
                 i += static_cast<std::size_t>(per_key)) {
                if (keysyms[i] == keysym) {
                    key = static_cast<xcb_keycode_t>(first + i / static_cast<std::size_t>(per_key));
                    shift = column == 1;
                    return true;
                }
            }
        }
        return false;
    }
};

void fake(xcb_connection_t* c, std::uint8_t type, xcb_keycode_t key) {
    xcb_test_fake_input(c, type, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
}

// Waits until the server has handled every request sent.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: key_typer DELAY_MS TEXT\n", stderr);
        return 2;
    }
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    const std::string text = argv[2];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("key_typer: cannot open the display\n", stderr);
        return 1;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    Mapping mapping;
    mapping.first = setup->min_keycode;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(
            c, setup->min_keycode,
            static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (reply == nullptr) {
        std::fputs("key_typer: cannot read the keyboard mapping\n", stderr);
        return 1;
    }
    mapping.per_key = reply->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    mapping.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);

    xcb_keycode_t shift_key = 0;
    bool unused = false;
    mapping.find(0xffe1, shift_key, unused);
    for (const char ch : text) {
        const xcb_keysym_t keysym = ch == '\n'   ? 0xff0d
                                    : ch == '\b' ? 0xff08
                                                 : static_cast<unsigned char>(ch);
        xcb_keycode_t key = 0;
        bool shift = false;
        if (!mapping.find(keysym, key, shift)) {
            std::fprintf(stderr, "key_typer: no key gives '%c'\n", ch);
            return 1;
        }
        if (shift) {
            fake(c, XCB_KEY_PRESS, shift_key);
        }
        fake(c, XCB_KEY_PRESS, key);
        fake(c, XCB_KEY_RELEASE, key);
        if (shift) {
            fake(c, XCB_KEY_RELEASE, shift_key);
        }
        sync(c);
        if (ch == ' ') {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("space %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(delay);
    }
    xcb_disconnect(c);
    return 0;
}
