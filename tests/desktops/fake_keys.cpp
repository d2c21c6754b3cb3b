// Presses physical keys on KWin through its fake-input protocol (org_kde_kwin_fake_input), which
// KWin offers only to a program whose desktop entry grants it. KWin takes each key as a key of its
// own keyboard, on its own keymap, so an input method sees what a real keyboard would send: the
// keys are found on the plain keymap of LAYOUT, which must be the one KWin holds.
// Usage: fake_keys LAYOUT OPTIONS -   the steps read from standard input, one a line, each answered
//                                     "done" (or "failed") once its keys are in
//   type:TEXT      the keys of TEXT's characters (first level, or with Shift) on the first group
//   key:A+B+...    a chord of keysym names held together ("shift+Pause", "ctrl+a", "BackSpace")
//   code:N         the key of X keycode N (66: Caps Lock), pressed and released
//   sleep:MS       a pause
//   paced:MS:TEXT  TEXT's keys as type: does, a key every MS milliseconds (a typist's pace), each
//                  character's CLOCK_MONOTONIC nanoseconds answered after "done" ("\r" is Return)
// Exit status 1 when KWin offers no fake input to this program, 2 on a bad keymap.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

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

// Evdev numbers keys 8 less than X does.
constexpr std::uint32_t evdev_offset = 8;
constexpr std::uint32_t pressed = 1;
constexpr std::uint32_t released = 0;

struct Globals {
    wl_proxy* fake_input = nullptr;
    std::uint32_t version = 0;
};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, fake_input_interface.name) == 0 && version >= 4) {
        globals->version = 4;
        globals->fake_input =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fake_input_interface, 4));
    }
}

void global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {global, global_remove};

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};
struct DisplayDeleter {
    void operator()(wl_display* display) const noexcept { wl_display_disconnect(display); }
};

class Keyboard {
public:
    Keyboard(wl_display* display, wl_proxy* fake_input, xkb_keymap* keymap)
        : display_(display), fake_input_(fake_input), keymap_(keymap) {}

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
        wl_proxy_marshal(fake_input_, keyboard_key_request, code - evdev_offset, direction);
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
    wl_display* display_;
    wl_proxy* fake_input_;
    xkb_keymap* keymap_;
};

bool type_text(
    Keyboard& keyboard, const std::string& text, const std::function<void()>& before_each = [] {}) {
    const auto shift = keyboard.key_of(XKB_KEY_Shift_L);
    for (const char c : text) {
        before_each();
        const auto key = keyboard.key_of(xkb_utf32_to_keysym(static_cast<unsigned char>(c)));
        if (!key || !shift) {
            std::fprintf(stderr, "fake_keys: no key gives '%c'\n", c);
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

bool press_chord(Keyboard& keyboard, std::string_view names) {
    std::vector<xkb_keycode_t> codes;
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
        const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
        const auto key = keyboard.key_of(sym);
        if (sym == XKB_KEY_NoSymbol || !key) {
            std::fprintf(stderr, "fake_keys: no key %s\n", name.c_str());
            return false;
        }
        codes.push_back(key->first);
    }
    keyboard.chord(codes);
    return true;
}

// The keys of TEXT at the pace, the time of each character's first key into the answer.
bool type_paced(Keyboard& keyboard, std::string_view argument, std::string& answer) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const auto pace = std::chrono::milliseconds(std::atoi(std::string(argument).c_str()));
    auto next = std::chrono::steady_clock::now();
    return type_text(keyboard, std::string(argument.substr(colon + 1)), [&] {
        std::this_thread::sleep_until(next);
        next = std::max(next + pace, std::chrono::steady_clock::now());
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        answer +=
            ' ' + std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    });
}

bool run_step(Keyboard& keyboard, std::string_view step, std::string& answer) {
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
    if (kind == "type") {
        return type_text(keyboard, argument);
    }
    if (kind == "paced") {
        return type_paced(keyboard, argument, answer);
    }
    if (kind == "key") {
        return press_chord(keyboard, argument);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string_view(argv[3]) != "-") {
        std::fputs("usage: fake_keys LAYOUT OPTIONS -\n", stderr);
        return 2;
    }
    const std::unique_ptr<wl_display, DisplayDeleter> display(wl_display_connect(nullptr));
    if (!display) {
        std::fputs("fake_keys: no Wayland display\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display.get());
    if (globals.fake_input == nullptr) {
        std::fputs("fake_keys: KWin offers this program no fake input (version 4)\n", stderr);
        return 1;
    }
    wl_proxy_marshal(globals.fake_input, authenticate_request, "fake_keys", "typing as a user");
    wl_display_roundtrip(display.get());
    const std::unique_ptr<xkb_context, ContextDeleter> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const xkb_rule_names names{"evdev", "pc105", argv[1], "", argv[2]};
    const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        std::fprintf(stderr, "fake_keys: no keymap for %s\n", argv[1]);
        return 2;
    }
    Keyboard keys(display.get(), globals.fake_input, keymap.get());
    std::string line;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        std::string times;
        const bool done = run_step(keys, line, times);
        if (!done) {
            std::fprintf(stderr, "fake_keys: cannot do %s\n", line.c_str());
        }
        std::puts(done ? ("done" + times).c_str() : "failed");
        std::fflush(stdout);
        line.clear();
    }
    wl_proxy_destroy(globals.fake_input);
    wl_registry_destroy(registry);
    return 0;
}
