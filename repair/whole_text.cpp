#include "repair/whole_text.h"

#include "conversion/utf8.h"
#include "repair/language.h"
#include "repair/layout_pair.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace nimbra::repair {

namespace {

// The languages of the first Latin layout and of the first other one, when there are both.
struct WholePair {
    std::vector<Language> languages;
    std::size_t latin = 0;
    std::size_t other = 0;
};

std::optional<WholePair> whole_pair(const KeyboardLayouts& layouts) {
    WholePair found;
    for (std::size_t i = 0; i < layouts.names.size(); ++i) {
        found.languages.push_back(language_of_layout(layouts, i));
    }
    const auto is_latin = [](const Language& language) {
        return std::all_of(language.letters.begin(), language.letters.end(),
                           [](char32_t c) { return c < 0x80; });
    };
    const auto begin = found.languages.begin();
    const auto end = found.languages.end();
    const auto latin = std::find_if(begin, end, is_latin);
    const auto other =
        std::find_if(begin, end, [&](const Language& language) { return !is_latin(language); });
    if (latin == end || other == end) {
        return std::nullopt;
    }
    found.latin = static_cast<std::size_t>(latin - begin);
    found.other = static_cast<std::size_t>(other - begin);
    return found;
}

} // namespace

bool retypes_whole(const KeyboardLayouts& layouts) {
    return whole_pair(layouts).has_value();
}

std::string retype_whole(const KeyboardLayouts& layouts, std::string_view text) {
    const std::optional<WholePair> found = whole_pair(layouts);
    if (!found) {
        return std::string(text);
    }
    const LayoutPair pair(layouts, found->latin, found->other, found->languages[found->latin],
                          found->languages[found->other]);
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
