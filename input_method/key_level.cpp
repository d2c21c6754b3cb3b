#include "input_method/key_level.h"

#include <glib.h>

namespace nimbra::input_method {

std::uint8_t level_of(const repair::KeyboardLayouts& layouts, std::size_t layout,
                      std::uint32_t keycode, bool shift, bool caps_lock) {
    const std::uint8_t level = shift ? 1 : 0;
    if (!caps_lock) {
        return level;
    }
    const char32_t small = layouts.at(layout, keycode, 0);
    const char32_t capital = layouts.at(layout, keycode, 1);
    const bool letter = small != capital && g_unichar_isalpha(small) != FALSE &&
                        g_unichar_toupper(small) == capital;
    return letter ? 1 - level : level;
}

} // namespace nimbra::input_method
