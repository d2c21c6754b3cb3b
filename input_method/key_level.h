#pragma once
// The level a key is read at on a layout, from Shift and Caps Lock.

#include "repair/keyboard_layouts.h"

#include <cstddef>
#include <cstdint>

namespace nimbra::input_method {

// 1 with Shift, else 0; Caps Lock turns the level over on a key whose two levels are a letter's
// small and capital forms (on us "a"/"A", on ua "ж"/"Ж", never "1"/"!" or "."/",").
std::uint8_t level_of(const repair::KeyboardLayouts& layouts, std::size_t layout,
                      std::uint32_t keycode, bool shift, bool caps_lock);

} // namespace nimbra::input_method
