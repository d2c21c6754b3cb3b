// Presses physical keys on KWin through its fake-input protocol (org_kde_kwin_fake_input), which
// KWin offers only to a program whose desktop entry grants it. KWin takes each key as a key of its
// own keyboard, on its own keymap, so an input method sees what a real keyboard would send: the
// keys are found on the plain keymap of LAYOUT, which must be the one KWin holds.
// Usage: fake_keys LAYOUT OPTIONS -   the steps read from standard input, one a line, each answered
//                                     once its keys are in
// The steps are tests/e2e/key_steps.h's (type:, key:, code:, sleep:, paced:).
// Exit status 1 when KWin offers no fake input to this program, 2 on a bad keymap.

#include "tests/e2e/key_steps.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

using namespace nimbra::e2e;

// The protocol's interface as wayland-scanner would write it from KWin's XML, which Debian 12
// ships in no package this project installs. Version 4 brought keyboard_key.
const wl_interface* no_types[] = {nullptr, nullptr, nullptr};
const wl_message fake_input_requests[] = {
    {"authenticate", "ss", no_types},  {"pointer_motion", "ff", no_types},
    {"button", "uu", no_types},        {"axis", "uf", no_types},
    {"touch_down", "2uff", no_types},  {"touch_motion", "2uff", no_types},
    {"touch_up", "2u", no_types},      {"touch_cancel", "2", no_types},
    {"touch_frame", "2", no_types},    {"pointer_motion_absolute", "3ff", no_types},
    {"keyboard_key", "4uu", no_types},
};
const wl_interface fake_input_interface = {"org_kde_kwin_fake_input", 4, 11,
                                           fake_input_requests,       0, nullptr};

enum Request : std::uint32_t { authenticate_request = 0, keyboard_key_request = 10 };

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto** fake_input = static_cast<wl_proxy**>(data);
    if (std::strcmp(interface, fake_input_interface.name) == 0 && version >= 4) {
        *fake_input =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fake_input_interface, 4));
    }
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {global, global_remove};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string_view(argv[3]) != "-") {
        std::fputs("usage: fake_keys LAYOUT OPTIONS -\n", stderr);
        return 2;
    }
    const WaylandDisplay display(wl_display_connect(nullptr));
    if (!display) {
        std::fputs("fake_keys: no Wayland display\n", stderr);
        return 1;
    }
    wl_proxy* fake_input = nullptr;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registry_listener, &fake_input);
    wl_display_roundtrip(display.get());
    if (fake_input == nullptr) {
        std::fputs("fake_keys: KWin offers this program no fake input (version 4)\n", stderr);
        return 1;
    }
    wl_proxy_marshal(fake_input, authenticate_request, "fake_keys", "typing as a user");
    wl_display_roundtrip(display.get());
    const XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const XkbKeymap keymap = plain_keymap(context.get(), argv[1], argv[2]);
    if (!keymap) {
        std::fprintf(stderr, "fake_keys: no keymap for %s\n", argv[1]);
        return 2;
    }
    KeySteps keys(
        keymap.get(),
        [&](xkb_keycode_t code, bool pressed) {
            wl_proxy_marshal(fake_input, keyboard_key_request, code - evdev_offset,
                             pressed ? 1U : 0U);
            wl_display_roundtrip(display.get());
        },
        "fake_keys");
    keys.serve(stdin, stdout);
    wl_proxy_destroy(fake_input);
    wl_registry_destroy(registry);
    return 0;
}
