#pragma once
// A language the repair knows: its hunspell dictionary, the Debian package that installs it, and
// the letters its words are made of.

#include "repair/keyboard_layouts.h"

#include <optional>
#include <string>
#include <string_view>

namespace nimbra::repair {

struct Language {
    std::string code;       // "uk", "en"
    std::string dictionary; // hunspell's base name: uk_UA.aff and uk_UA.dic
    std::string package;    // the Debian package with the dictionary
    std::u32string letters; // lower-case letters, and the marks that may stand inside a word
    // The words of one letter (lower case): a dictionary also holds every letter as an
    // abbreviation, so it cannot tell these.
    std::u32string one_letter_words;
};

// The language written on the layout `layout` of `layouts` (by its XKB name, "ua" of
// "ua(legacy)"): its dictionary, its package and its one-letter words, with its letters those
// the layout's keys give in both cases (and the apostrophe). A layout whose language the repair
// does not know has its letters only (and no dictionary).
Language language_of_layout(const KeyboardLayouts& layouts, std::size_t layout);

// Lower case of a Latin or Cyrillic letter; any other character as it is; the apostrophes
// Ukrainian writes as the one its dictionary has.
inline char32_t fold(char32_t c) noexcept {
    if ((c >= U'A' && c <= U'Z') || (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c == 0x2BC || c == 0x2019) {
        return U'\'';
    }
    if (c < 0x400) {
        return c;
    }
    if (c <= 0x40F) {
        return c + 0x50;
    }
    if (c >= 0x460 && c <= 0x4FF && c % 2 == 0 && !(c >= 0x482 && c <= 0x489)) {
        return c + 1;
    }
    return c;
}

// A capital letter: one that folds to another, the apostrophes (which fold to "'") aside.
inline bool is_capital(char32_t c) noexcept {
    return fold(c) != c && c != 0x2BC && c != 0x2019;
}

// Upper case of a Latin or Cyrillic letter (the inverse of fold); any other character as it is.
inline char32_t raise(char32_t c) noexcept {
    if ((c >= U'a' && c <= U'z') || (c >= 0x430 && c <= 0x44F)) {
        return c - 0x20;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 0x50;
    }
    if (c >= 0x461 && c <= 0x4FF && c % 2 == 1 && !(c >= 0x482 && c <= 0x489)) {
        return c - 1;
    }
    return c;
}

// How a word is written, as a dictionary tells it apart: a word written in lower case is also
// right capitalised or in capitals, a capitalised one (a name) also in capitals.
enum class Writing : unsigned char { lower = 0, capitalised = 1, other = 2 };
Writing writing_of(std::u32string_view word) noexcept;

} // namespace nimbra::repair
