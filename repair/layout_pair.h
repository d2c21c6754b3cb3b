#pragma once
// Two keyboard layouts and their languages: what each key gives on one layout and on the other,
// so that text typed on one can be read as what the same keys give on the other.

#include "language.h"
#include "varnolite_lookup.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::repair {

class LayoutPair {
public:
    enum class Side { first, second };

    // US-English (QWERTY) and Ukrainian (ЙЦУКЕН): the window's table, and beside it the shifted
    // keys whose Ukrainian letters the table leaves out ("{" is "Х", "<" is "Б"), "`" for the
    // apostrophe and "\" for "ґ".
    static LayoutPair english_ukrainian();

    const Language& language(Side side) const noexcept { return languages_[index(side)]; }

    // What the key that gave `c` on `typed` gives on the other layout (`c` when it is no key).
    char32_t retype(Side typed, char32_t c) const noexcept;
    std::u32string retype(Side typed, std::u32string_view text) const;

    // Whether `c` is a letter of the language of `side` (of any case).
    bool is_letter(Side side, char32_t c) const noexcept;

    static constexpr Side other(Side side) noexcept {
        return side == Side::first ? Side::second : Side::first;
    }

private:
    static constexpr std::size_t index(Side side) noexcept { return side == Side::first ? 0 : 1; }

    std::array<Language, 2> languages_;
    // By the side typed on: the window's lookups, and below dense_limit (where all the keys
    // added to them are) a table with those keys in.
    static constexpr char32_t dense_limit = 0x500;
    std::array<const varnolite_convertor::Lookup*, 2> base_{};
    std::array<std::vector<char32_t>, 2> dense_;
};

} // namespace nimbra::repair
