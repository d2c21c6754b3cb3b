#include "typing/key_strokes.h"

namespace nimbra::typing {

namespace {

std::optional<Key> key_for(const repair::KeyboardLayouts& layouts, std::size_t layout, char32_t c) {
    const std::vector<char32_t>& table = layouts.keys[layout];
    for (std::uint8_t level = 0; level < 2; ++level) {
        for (std::size_t slot = level; slot < table.size(); slot += 2) {
            if (table[slot] == c) {
                return Key{static_cast<std::uint32_t>(slot / 2), level,
                           static_cast<std::uint8_t>(layout)};
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<Key>> keys_for(const repair::KeyboardLayouts& layouts, std::size_t layout,
                                         std::u32string_view text) {
    if (layout >= layouts.keys.size()) {
        return std::nullopt;
    }
    std::vector<Key> keys;
    keys.reserve(text.size());
    for (const char32_t c : text) {
        const std::optional<Key> key = key_for(layouts, layout, c);
        if (!key) {
            return std::nullopt;
        }
        keys.push_back(*key);
    }
    return keys;
}

} // namespace nimbra::typing
