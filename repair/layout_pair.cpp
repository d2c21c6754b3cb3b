#include "repair/layout_pair.h"

namespace nimbra::repair {

namespace {

// The letter keys' rows by X keycode, as evdev numbers every keyboard: from Q, from A and from Z
// to the end of the row. What each key gives is the keymap's.
constexpr std::array<std::pair<std::size_t, std::size_t>, 3> letter_rows = {
    {{24, 35}, {38, 48}, {52, 61}}};

} // namespace

std::string KeyboardLayouts::joined() const {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ",") + name;
    }
    return text;
}

LayoutPair::LayoutPair(const KeyboardLayouts& layouts, std::size_t first, std::size_t second,
                       Language first_language, Language second_language)
    : languages_{std::move(first_language), std::move(second_language)},
      names_{layouts.names[first], layouts.names[second]} {
    const std::array<std::size_t, 2> layout = {first, second};
    for (std::size_t side = 0; side < 2; ++side) {
        dense_[side].resize(dense_limit);
        for (char32_t c = 0; c < dense_limit; ++c) {
            dense_[side][c] = c;
        }
        std::vector<bool> taken(dense_limit);
        const std::size_t keys = layouts.keys[layout[side]].size() / 2;
        for (std::size_t key = 0; key < keys; ++key) {
            for (std::size_t level = 0; level < 2; ++level) {
                const char32_t typed = layouts.at(layout[side], key, level);
                const char32_t meant = layouts.at(layout[1 - side], key, level);
                if (typed < 0x20 || meant < 0x20) {
                    continue; // no character, or a control one (Return, Tab)
                }
                if (typed < dense_limit) {
                    if (!taken[typed]) {
                        taken[typed] = true;
                        dense_[side][typed] = meant;
                    }
                } else {
                    sparse_[side].emplace(typed, meant);
                }
            }
        }
        for (const auto& [first_key, last_key] : letter_rows) {
            for (std::size_t key = first_key; key <= last_key; ++key) {
                const char32_t letter = fold(layouts.at(layout[side], key, 0));
                if (!is_letter(static_cast<Side>(side), letter)) {
                    continue;
                }
                std::u32string& near = beside_[side][letter];
                for (const std::size_t other : {key - 1, key + 1}) {
                    const char32_t c = fold(layouts.at(layout[side], other, 0));
                    if (other >= first_key && other <= last_key &&
                        is_letter(static_cast<Side>(side), c) && near.find(c) == near.npos) {
                        near += c;
                    }
                }
            }
        }
    }
}

std::u32string_view LayoutPair::beside(Side side, char32_t folded) const noexcept {
    const auto& near = beside_[index(side)];
    const auto found = near.find(folded);
    return found == near.end() ? std::u32string_view() : std::u32string_view(found->second);
}

char32_t LayoutPair::retype(Side typed, char32_t c) const noexcept {
    if (c < dense_limit) {
        return dense_[index(typed)][c];
    }
    const auto& sparse = sparse_[index(typed)];
    const auto found = sparse.find(c);
    return found == sparse.end() ? c : found->second;
}

std::u32string LayoutPair::retype(Side typed, std::u32string_view text) const {
    std::u32string result(text);
    for (char32_t& c : result) {
        c = retype(typed, c);
    }
    return result;
}

bool LayoutPair::is_letter(Side side, char32_t c) const noexcept {
    const char32_t folded = fold(c);
    return folded != U'\'' && language(side).letters.find(folded) != std::u32string::npos;
}

} // namespace nimbra::repair
