#pragma once
// A language the repair knows: its hunspell dictionary, the Debian package that installs it, and
// the letters its words are made of.

#include <string>

namespace nimbra::repair {

struct Language {
    std::string code;       // "uk", "en"
    std::string dictionary; // hunspell's base name: uk_UA.aff and uk_UA.dic
    std::string package;    // the Debian package with the dictionary
    std::u32string letters; // lower-case letters, and the marks that may stand inside a word
};

// Lower case of a Latin or Cyrillic letter; any other character as it is.
char32_t fold(char32_t c) noexcept;

} // namespace nimbra::repair
