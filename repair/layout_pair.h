#pragma once
// Two keyboard layouts and their languages: what each key gives on one layout and on the other,
// so that text typed on one can be read as what the same keys give on the other.

#include "repair/keyboard_layouts.h"
#include "repair/language.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbra::repair {

class LayoutPair {
public:
    enum class Side { first, second };

    // The layouts `first` and `second` of `layouts`, key by key and level by level: a character
    // a key gives on one is read as what the same key gives at the same level on the other.
    // Where a character is on several keys or levels, the first key in the keymap's order tells,
    // and of its levels the first (on by, "'" is one key's both levels): the main block comes
    // before the keypad.
    LayoutPair(const KeyboardLayouts& layouts, std::size_t first, std::size_t second,
               Language first_language, Language second_language);

    const Language& language(Side side) const noexcept { return languages_[index(side)]; }
    const std::string& name(Side side) const noexcept { return names_[index(side)]; }

    // What the key that gave `c` on `typed` gives on the other layout (`c` when it is no key).
    char32_t retype(Side typed, char32_t c) const noexcept;
    std::u32string retype(Side typed, std::u32string_view text) const;

    // Whether `c` is a letter of the language of `side` (of any case).
    bool is_letter(Side side, char32_t c) const noexcept;

    // The letters (folded) of the keys on either side of the key of the letter `folded` on its
    // row of `side`'s layout: what a finger that slips presses instead.
    std::u32string_view beside(Side side, char32_t folded) const noexcept;

    static constexpr Side other(Side side) noexcept {
        return side == Side::first ? Side::second : Side::first;
    }

private:
    static constexpr std::size_t index(Side side) noexcept { return side == Side::first ? 0 : 1; }

    std::array<Language, 2> languages_;
    std::array<std::string, 2> names_;
    // By the side typed on: below dense_limit a table, the rest of the keys' characters in a map.
    static constexpr char32_t dense_limit = 0x500;
    std::array<std::vector<char32_t>, 2> dense_;
    std::array<std::unordered_map<char32_t, char32_t>, 2> sparse_;
    std::array<std::unordered_map<char32_t, std::u32string>, 2> beside_;
};

} // namespace nimbra::repair
