#include "input_method/keycode_reader.h"

#include <array>

namespace nimbra::input_method {

namespace {

// IBus's own numbering, and X's where a bridge hands that.
constexpr std::array<std::uint32_t, 2> offsets{8, 0};

} // namespace

std::uint32_t KeycodeReader::x_keycode(std::uint32_t keycode, char32_t character) {
    if (character != 0 && !gives(keycode + offset_, character)) {
        for (const std::uint32_t offset : offsets) {
            if (gives(keycode + offset, character)) {
                offset_ = offset;
                break;
            }
        }
    }
    return keycode + offset_;
}

bool KeycodeReader::gives(std::uint32_t x_keycode, char32_t character) const {
    for (std::size_t layout = 0; layout < layouts_.keys.size(); ++layout) {
        if (layouts_.at(layout, x_keycode, 0) == character ||
            layouts_.at(layout, x_keycode, 1) == character) {
            return true;
        }
    }
    return false;
}

} // namespace nimbra::input_method
