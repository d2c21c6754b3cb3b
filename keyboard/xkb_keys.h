#pragma once
// What each key of a keymap gives, level by level, through libxkbcommon: from xkeyboard-config's
// layouts by name, or from the running X server's keymap.

#include "keyboard/layout_names.h"
#include "repair/keyboard_layouts.h"

#include <optional>
#include <vector>

namespace nimbra::keyboard {

// Levels 1 and 2 of each key of each layout, compiled from xkeyboard-config (rules evdev, model
// pc105). Throws LayoutError naming a layout it does not have.
repair::KeyboardLayouts keys_of(const std::vector<LayoutName>& names);

// The same layouts (read again by their names) with the key beside the left Shift of ISO
// keyboards too, which keys_of leaves out for the repair: for typing each key as the user's own
// keyboard gives it ("/" on ua, "<" on us). The layouts as they are when xkeyboard-config has
// them not.
repair::KeyboardLayouts with_iso_key(const repair::KeyboardLayouts& layouts);

// Levels 1 and 2 of each key of each group of the X server's keymap on $DISPLAY, the groups named
// by the server's rules names (the _XKB_RULES_NAMES property). None when there is no display, no
// keyboard extension, or no name for each group.
std::optional<repair::KeyboardLayouts> keys_of_x_server();

} // namespace nimbra::keyboard
