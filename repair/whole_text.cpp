#include "repair/whole_text.h"

#include "conversion/utf8.h"
#include "repair/language.h"
#include "repair/layout_pair.h"

#include <algorithm>

namespace nimbra::repair {

std::string retype_whole(const KeyboardLayouts& layouts, std::string_view text) {
    std::vector<Language> languages;
    for (std::size_t i = 0; i < layouts.names.size(); ++i) {
        languages.push_back(language_of_layout(layouts, i));
    }
    const auto is_latin = [](const Language& language) {
        return std::all_of(language.letters.begin(), language.letters.end(),
                           [](char32_t c) { return c < 0x80; });
    };
    const auto latin = std::find_if(languages.begin(), languages.end(), is_latin);
    const auto other = std::find_if(languages.begin(), languages.end(),
                                    [&](const Language& language) { return !is_latin(language); });
    if (latin == languages.end() || other == languages.end()) {
        return std::string(text);
    }
    const LayoutPair pair(layouts, static_cast<std::size_t>(latin - languages.begin()),
                          static_cast<std::size_t>(other - languages.begin()), *latin, *other);
    const std::u32string decoded = utf8::decode(text);
    std::size_t first = 0;
    std::size_t second = 0;
    for (const char32_t c : decoded) {
        first += pair.is_letter(LayoutPair::Side::first, c) ? 1 : 0;
        second += pair.is_letter(LayoutPair::Side::second, c) ? 1 : 0;
    }
    if (first == second) {
        return std::string(text);
    }
    return utf8::encode(
        pair.retype(first > second ? LayoutPair::Side::first : LayoutPair::Side::second, decoded));
}

} // namespace nimbra::repair
