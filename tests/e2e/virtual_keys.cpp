// Presses physical keys on a Wayland compositor through its virtual-keyboard protocol
// (zwp_virtual_keyboard_v1, wlroots' compositors), with a plain keymap compiled by xkbcommon:
// every key is the keycode the keymap gives it, as a user's keyboard sends it, so that an input
// method that reads keycodes sees what it would see from a real keyboard. (wtype instead makes
// up a keymap with a keycode of its own for each character.)
// Usage: virtual_keys LAYOUT OPTIONS STEP...   (OPTIONS may be "")
//        virtual_keys LAYOUT OPTIONS -          the steps read from standard input, one a line,
//                                               each answered once its keys are in
// The steps are key_steps.h's (type:, key:, code:, sleep:, paced:).
// Exit status 1 when the compositor has no virtual keyboard, 2 on a bad step.

#include "tests/e2e/key_steps.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace nimbra::e2e;

// The protocol's two interfaces, as wayland-scanner would write them from its XML; Debian ships
// the XML with none of its packages.
extern const wl_interface keyboard_interface;

const wl_interface* create_types[] = {&wl_seat_interface, &keyboard_interface};
const wl_message manager_requests[] = {{"create_virtual_keyboard", "on", create_types}};
const wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, nullptr};

const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types},
    {"key", "uuu", no_types},
    {"modifiers", "uuuu", no_types},
    {"destroy", "", no_types},
};
const wl_interface keyboard_interface = {"zwp_virtual_keyboard_v1", 1, 4,
                                         keyboard_requests,         0, nullptr};

enum Request : std::uint32_t {
    keymap_request = 0,
    key_request = 1,
    modifiers_request = 2,
    destroy_request = 3
};

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t /*version*/) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, manager_interface.name) == 0) {
        globals->manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
    }
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {global, global_remove};

std::uint32_t now() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The keymap in a memory file, for the compositor to map.
int keymap_file(const std::string& text) {
    const int fd = ::memfd_create("virtual-keys-keymap", MFD_CLOEXEC);
    if (fd < 0 ||
        ::write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
        std::perror("virtual_keys: keymap");
        std::exit(1);
    }
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: virtual_keys LAYOUT OPTIONS STEP...\n", stderr);
        return 2;
    }
    const WaylandDisplay display(wl_display_connect(nullptr));
    if (!display) {
        std::fputs("virtual_keys: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display.get());
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fputs("virtual_keys: the compositor offers no virtual keyboard\n", stderr);
        return 1;
    }
    const XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const XkbKeymap keymap = plain_keymap(context.get(), argv[1], argv[2]);
    if (!keymap) {
        std::fprintf(stderr, "virtual_keys: no keymap for %s\n", argv[1]);
        return 2;
    }
    auto* keyboard = static_cast<wl_proxy*>(wl_proxy_marshal_constructor(
        globals.manager, 0, &keyboard_interface, globals.seat, nullptr));
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    const std::string keymap_text(text.get());
    const int fd = keymap_file(keymap_text);
    wl_proxy_marshal(keyboard, keymap_request, XKB_KEYMAP_FORMAT_TEXT_V1, fd,
                     static_cast<std::uint32_t>(keymap_text.size() + 1));
    ::close(fd);
    wl_display_roundtrip(display.get());
    // The focused client takes the new keyboard's keymap before its first key.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The protocol's keys carry no modifiers of their own: the state they make is sent with each.
    const XkbState state(xkb_state_new(keymap.get()));
    KeySteps keys(
        keymap.get(),
        [&](xkb_keycode_t code, bool pressed) {
            wl_proxy_marshal(keyboard, key_request, now(), code - evdev_offset, pressed ? 1U : 0U);
            xkb_state_update_key(state.get(), code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
            wl_proxy_marshal(keyboard, modifiers_request,
                             xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED),
                             xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LATCHED),
                             xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED),
                             xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE));
            wl_display_roundtrip(display.get());
        },
        "virtual_keys");
    int status = 0;
    if (argc == 4 && std::string_view(argv[3]) == "-") {
        keys.serve(stdin, stdout);
    }
    for (int i = 3; i < argc && std::string_view(argv[i]) != "-"; ++i) {
        std::string answer;
        if (!keys.run(argv[i], answer)) {
            std::fprintf(stderr, "virtual_keys: cannot do %s\n", argv[i]);
            status = 2;
            break;
        }
    }
    wl_proxy_marshal(keyboard, destroy_request);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display.get());
    return status;
}
