#include "repair/result_layout.h"

#include "conversion/utf8.h"
#include "repair/language.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nimbra::repair {

namespace {

// For each layout, how many of the text's letters its keys give, of the letters that not every
// layout's keys give.
std::vector<std::size_t> letters_per_layout(const std::vector<std::u32string>& letters,
                                            std::string_view text) {
    std::vector<std::size_t> counts(letters.size());
    std::vector<bool> on(letters.size());
    for (const char32_t c : utf8::decode(text)) {
        const char32_t lower = fold(c);
        for (std::size_t i = 0; i < letters.size(); ++i) {
            on[i] = letters[i].find(lower) != std::u32string::npos;
        }
        if (std::all_of(on.begin(), on.end(), [](bool b) { return b; })) {
            continue; // the apostrophe, or a letter of every layout: it tells none apart
        }
        for (std::size_t i = 0; i < letters.size(); ++i) {
            counts[i] += on[i] ? 1 : 0;
        }
    }
    return counts;
}

} // namespace

std::optional<std::size_t> layout_moved_to(const KeyboardLayouts& layouts, std::string_view before,
                                           std::string_view after) {
    std::vector<std::u32string> letters;
    for (std::size_t i = 0; i < layouts.names.size(); ++i) {
        letters.push_back(language_of_layout(layouts, i).letters);
    }
    const std::vector<std::size_t> was = letters_per_layout(letters, before);
    const std::vector<std::size_t> is = letters_per_layout(letters, after);
    const auto most = std::max_element(is.begin(), is.end());
    if (is == was || most == is.end() || *most == 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(most - is.begin());
}

} // namespace nimbra::repair
