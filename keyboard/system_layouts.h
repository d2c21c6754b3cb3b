#pragma once
// The keyboard layouts the word-by-word repair works between: those asked for by name, or else
// the user's own.

#include "repair/keyboard_layouts.h"

#include <string>
#include <string_view>

namespace nimbra::keyboard {

// The layouts of the running X server's keymap when it has two or more, else those of the
// system's keyboard configuration (`config`, /etc/default/keyboard: XKBLAYOUT and XKBVARIANT)
// when it names two or more that xkeyboard-config has, else us,ua.
repair::KeyboardLayouts system_layouts(const std::string& config = "/etc/default/keyboard");

// The layouts of a --layouts option ("us,ru", "us,ua(legacy)"), or the system's when `list` is
// empty. Throws LayoutError in one line for a list that does not parse or a layout unknown.
repair::KeyboardLayouts layouts_for(std::string_view list);

} // namespace nimbra::keyboard
