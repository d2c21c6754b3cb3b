#include "typing/word_end.h"

#include <string_view>

namespace nimbra::typing {

namespace {

// Whether every layout gives the key one of `signs` at the level.
bool all_give(const repair::KeyboardLayouts& layouts, std::uint32_t keycode, std::uint8_t level,
              std::u32string_view signs) {
    if (layouts.keys.empty()) {
        return false;
    }
    for (std::size_t layout = 0; layout < layouts.keys.size(); ++layout) {
        const char32_t c = layouts.at(layout, keycode, level);
        if (c == 0 || signs.find(c) == std::u32string_view::npos) {
            return false;
        }
    }
    return true;
}

constexpr std::u32string_view line_ends = U"\r\n\t";

} // namespace

bool ends_word(const repair::KeyboardLayouts& layouts, std::uint32_t keycode, std::uint8_t level) {
    return all_give(layouts, keycode, level, U" .,!?;:") ||
           all_give(layouts, keycode, level, line_ends);
}

bool ends_line(const repair::KeyboardLayouts& layouts, std::uint32_t keycode, std::uint8_t level) {
    return all_give(layouts, keycode, level, line_ends);
}

} // namespace nimbra::typing
