#pragma once
// What the Wayland test typists share (virtual_keys over the virtual-keyboard protocol, fake_keys
// over KWin's fake input): a plain keymap compiled by xkbcommon, each character's or keysym's
// physical key found on it, and the steps a test sends them, one a line, each pressed as a user's
// keyboard presses it through the protocol's own way of sending a key.
//   type:TEXT      the keys of TEXT's characters (first level, or with Shift) on the first group
//                  ("\r" is Return)
//   key:A+B+...    a chord of keysym names held together ("shift+Pause", "ctrl+a", "BackSpace")
//   code:N         the key of X keycode N (66: Caps Lock), pressed and released
//   sleep:MS       a pause
//   paced:MS:TEXT  TEXT's keys as type: does, a key every MS milliseconds (a typist's pace), each
//                  character's CLOCK_MONOTONIC nanoseconds answered after "done"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace nimbra::e2e {

struct ContextUnref {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};
struct KeymapUnref {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
struct StateUnref {
    void operator()(xkb_state* state) const noexcept { xkb_state_unref(state); }
};
struct DisplayDisconnect {
    void operator()(wl_display* display) const noexcept { wl_display_disconnect(display); }
};

using XkbContext = std::unique_ptr<xkb_context, ContextUnref>;
using XkbKeymap = std::unique_ptr<xkb_keymap, KeymapUnref>;
using XkbState = std::unique_ptr<xkb_state, StateUnref>;
using WaylandDisplay = std::unique_ptr<wl_display, DisplayDisconnect>;

// Evdev numbers keys 8 less than X does.
inline constexpr std::uint32_t evdev_offset = 8;

// The plain keymap of the XKB layout and options (evdev, pc105); null when it does not compile.
XkbKeymap plain_keymap(xkb_context* context, const char* layout, const char* options);

class KeySteps {
public:
    // Presses (true) or releases the key of X keycode `code`, and returns once the compositor has
    // it.
    using Send = std::function<void(xkb_keycode_t code, bool pressed)>;

    // `program` names the typist in what it says on standard error.
    KeySteps(xkb_keymap* keymap, Send send, std::string program)
        : keymap_(keymap), send_(std::move(send)), program_(std::move(program)) {}

    // One step; false for one it cannot do (said on standard error). `answer` gets what the step
    // tells beyond its being done.
    bool run(std::string_view step, std::string& answer);
    // The steps of `in`, one a line, each answered "done" (and its answer) or "failed" on `out`
    // once its keys are in, until `in` ends: the keyboard stays as long as the input lasts, as a
    // real one does (a keyboard that comes and goes takes the focus from the window and gives it
    // back).
    void serve(std::FILE* in, std::FILE* out);

private:
    // The X keycode and whether Shift is needed for a keysym on the first group.
    std::optional<std::pair<xkb_keycode_t, bool>> key_of(xkb_keysym_t wanted) const;
    void chord(const std::vector<xkb_keycode_t>& codes);
    bool type_text(std::string_view text, const std::function<void()>& before_each);
    bool press_chord(std::string_view names);
    bool type_paced(std::string_view argument, std::string& answer);

    xkb_keymap* keymap_;
    Send send_;
    std::string program_;
};

} // namespace nimbra::e2e
