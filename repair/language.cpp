#include "repair/language.h"

#include <array>

namespace nimbra::repair {

namespace {

struct Known {
    std::string_view layout;
    std::string_view code;
    std::string_view dictionary;
    std::string_view package;
    std::u32string_view one_letter_words;
};

// The layouts whose language the repair knows, with its Debian dictionary.
constexpr std::array<Known, 5> known_layouts = {{
    {"us", "en", "en_US", "hunspell-en-us", U"ai"},
    {"gb", "en", "en_GB", "hunspell-en-gb", U"ai"},
    {"ua", "uk", "uk_UA", "hunspell-uk", U"абвєжзійоуя"},
    {"ru", "ru", "ru_RU", "hunspell-ru", U"авжикосуя"},
    {"by", "be", "be_BY", "hunspell-be", U"аізоуўя"},
}};

} // namespace

Language language_of_layout(const KeyboardLayouts& layouts, std::size_t layout) {
    const std::string& name = layouts.names[layout];
    const std::string_view base = std::string_view(name).substr(0, name.find('('));
    Language language;
    for (const Known& known : known_layouts) {
        if (known.layout == base) {
            language = {std::string(known.code),
                        std::string(known.dictionary),
                        std::string(known.package),
                        {},
                        std::u32string(known.one_letter_words)};
        }
    }
    // A letter is what a key gives in two cases, found by its capital.
    for (const char32_t c : layouts.keys[layout]) {
        if (is_capital(c) && language.letters.find(fold(c)) == std::u32string::npos) {
            language.letters += fold(c);
        }
    }
    language.letters += U'\'';
    return language;
}

Writing writing_of(std::u32string_view word) noexcept {
    bool later_capitals = false;
    for (std::size_t i = 1; i < word.size(); ++i) {
        later_capitals = later_capitals || is_capital(word[i]);
    }
    if (later_capitals) {
        return Writing::other;
    }
    return !word.empty() && is_capital(word[0]) ? Writing::capitalised : Writing::lower;
}

} // namespace nimbra::repair
