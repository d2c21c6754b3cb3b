// Presses physical keys on a Wayland compositor through its virtual-keyboard protocol
// (zwp_virtual_keyboard_v1, wlroots' compositors), with a plain keymap compiled by xkbcommon:
// every key is the keycode the keymap gives it, as a user's keyboard sends it, so that an input
// method that reads keycodes sees what it would see from a real keyboard. (wtype instead makes
// up a keymap with a keycode of its own for each character.)
// Usage: virtual_keys LAYOUT OPTIONS STEP...   (OPTIONS may be "")
//        virtual_keys LAYOUT OPTIONS -          the steps read from standard input, one a line,
//                                               each answered "done" (or "failed") on standard
//                                               output once its keys are in: the keyboard stays
//                                               for as long as the input lasts, as a real one
//                                               does (a keyboard that comes and goes takes the
//                                               focus from the window and gives it back)
//   type:TEXT      the keys of TEXT's characters (first level, or with Shift) on the first group
//   key:A+B+...    a chord of keysym names held together ("shift+Pause", "ctrl+a", "BackSpace")
//   code:N         the key of X keycode N (66: Caps Lock), pressed and released
//   sleep:MS       a pause
// Exit status 1 when the compositor has no virtual keyboard, 2 on a bad step.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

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

// Evdev numbers keys 8 less than X does.
constexpr std::uint32_t evdev_offset = 8;
constexpr std::uint32_t pressed = 1;
constexpr std::uint32_t released = 0;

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

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state* state) const noexcept { xkb_state_unref(state); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};

class Keyboard {
public:
    Keyboard(wl_display* display, wl_proxy* keyboard, xkb_keymap* keymap)
        : display_(display), keyboard_(keyboard), keymap_(keymap), state_(xkb_state_new(keymap)) {}

    // The X keycode and whether Shift is needed for a keysym on the first group.
    std::optional<std::pair<xkb_keycode_t, bool>> key_of(xkb_keysym_t wanted) const {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
             code <= xkb_keymap_max_keycode(keymap_); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
                if (count == 1 && syms[0] == wanted) {
                    return std::pair(code, level == 1);
                }
            }
        }
        return std::nullopt;
    }

    void send(xkb_keycode_t code, std::uint32_t direction) {
        wl_proxy_marshal(keyboard_, key_request, now(), code - evdev_offset, direction);
        xkb_state_update_key(state_.get(), code, direction == pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        wl_proxy_marshal(keyboard_, modifiers_request,
                         xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
                         xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
                         xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
                         xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
        wl_display_roundtrip(display_);
        // Clients read key repeats from the timing; a short gap keeps presses apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }

    void chord(const std::vector<xkb_keycode_t>& codes) {
        for (const xkb_keycode_t code : codes) {
            send(code, pressed);
        }
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
            send(*code, released);
        }
    }

private:
    static std::uint32_t now() {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    wl_display* display_;
    wl_proxy* keyboard_;
    xkb_keymap* keymap_;
    std::unique_ptr<xkb_state, StateDeleter> state_;
};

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

bool run_step(Keyboard& keyboard, std::string_view step) {
    const std::size_t colon = step.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view kind = step.substr(0, colon);
    const std::string argument(step.substr(colon + 1));
    if (kind == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argument.c_str())));
        return true;
    }
    if (kind == "code") {
        keyboard.chord({static_cast<xkb_keycode_t>(std::atoi(argument.c_str()))});
        return true;
    }
    const auto shift = keyboard.key_of(XKB_KEY_Shift_L);
    if (kind == "type") {
        for (const char c : argument) {
            const auto key = keyboard.key_of(xkb_utf32_to_keysym(static_cast<unsigned char>(c)));
            if (!key || !shift) {
                std::fprintf(stderr, "virtual_keys: no key gives '%c'\n", c);
                return false;
            }
            if (key->second) {
                keyboard.chord({shift->first, key->first});
            } else {
                keyboard.chord({key->first});
            }
        }
        return true;
    }
    if (kind == "key") {
        std::vector<xkb_keycode_t> codes;
        std::string_view names = argument;
        while (!names.empty()) {
            const std::size_t plus = std::min(names.find('+'), names.size());
            std::string name(names.substr(0, plus));
            names.remove_prefix(std::min(plus + 1, names.size()));
            if (name == "shift") {
                name = "Shift_L";
            } else if (name == "ctrl") {
                name = "Control_L";
            } else if (name == "alt") {
                name = "Alt_L";
            }
            const xkb_keysym_t sym =
                xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
            const auto key = keyboard.key_of(sym);
            if (sym == XKB_KEY_NoSymbol || !key) {
                std::fprintf(stderr, "virtual_keys: no key %s\n", name.c_str());
                return false;
            }
            codes.push_back(key->first);
        }
        keyboard.chord(codes);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: virtual_keys LAYOUT OPTIONS STEP...\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("virtual_keys: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fputs("virtual_keys: the compositor offers no virtual keyboard\n", stderr);
        return 1;
    }
    const std::unique_ptr<xkb_context, ContextDeleter> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const xkb_rule_names names{"evdev", "pc105", argv[1], "", argv[2]};
    const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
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
    wl_display_roundtrip(display);
    // The focused client takes the new keyboard's keymap before its first key.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Keyboard keys(display, keyboard, keymap.get());
    int status = 0;
    if (argc == 4 && std::string_view(argv[3]) == "-") {
        std::string line;
        for (int c = std::getchar(); c != EOF; c = std::getchar()) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            const bool done = run_step(keys, line);
            if (!done) {
                std::fprintf(stderr, "virtual_keys: cannot do %s\n", line.c_str());
            }
            std::puts(done ? "done" : "failed");
            std::fflush(stdout);
            line.clear();
        }
    }
    for (int i = 3; i < argc && std::string_view(argv[i]) != "-"; ++i) {
        if (!run_step(keys, argv[i])) {
            std::fprintf(stderr, "virtual_keys: cannot do %s\n", argv[i]);
            status = 2;
            break;
        }
    }
    wl_proxy_marshal(keyboard, destroy_request);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
