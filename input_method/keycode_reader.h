#pragma once
// The physical key of a key event as IBus's front ends hand it to the engine. IBus numbers keys
// as evdev does, 8 less than X; its Wayland bridge on KDE hands X's own numbers (h comes as 43,
// the backslash key's evdev number). The keyval, which every front end reads from the desktop's
// keymap, tells which numbering a key comes in: the key that gives its character on one of the
// user's layouts.

#include "repair/keyboard_layouts.h"

#include <cstdint>

namespace nimbra::input_method {

class KeycodeReader {
public:
    // `layouts` must outlive it. `offset`: what the front end's numbering most likely lacks of
    // X's, until a key tells otherwise (8 for IBus's; fcitx5 hands X's own, 0).
    explicit KeycodeReader(const repair::KeyboardLayouts& layouts, std::uint32_t offset = 8)
        : layouts_(layouts), offset_(offset) {}

    // The X keycode of the key IBus numbered `keycode`, whose keyval gives `character` (0 for a
    // key that gives none: Shift, an arrow). A key whose character tells no numbering (the
    // desktop's keymap is none of the user's layouts) is read in the numbering last told.
    std::uint32_t x_keycode(std::uint32_t keycode, char32_t character);

    // What to add to the keycodes the front end gives for X's, as far as the keys have told.
    std::uint32_t offset() const noexcept { return offset_; }

private:
    // Whether the key gives `character` at level 1 or 2 of one of the layouts.
    bool gives(std::uint32_t x_keycode, char32_t character) const;

    const repair::KeyboardLayouts& layouts_;
    std::uint32_t offset_;
};

} // namespace nimbra::input_method
