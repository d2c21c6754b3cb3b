#include "layout_pair.h"

#include "varnolite_rules.h"

namespace nimbra::repair {

LayoutPair LayoutPair::english_ukrainian() {
    LayoutPair pair;
    for (auto& table : pair.dense_) {
        table.resize(dense_limit);
        for (char32_t c = 0; c < dense_limit; ++c) {
            table[c] = c;
        }
    }
    pair.languages_[0] = {"en", "en_US", "hunspell-en-us", U"abcdefghijklmnopqrstuvwxyz'", U"ai"};
    pair.languages_[1] = {"uk", "uk_UA", "hunspell-uk", U"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя'",
                          U"абвєжзійоуя"};
    for (const auto& [english, ukrainian] : varnolite_rules::logic) {
        pair.add_key(english, ukrainian);
    }
    // Shift with the keys of х, ї, ж, є, б and ю; the apostrophe and ґ keys.
    for (const auto& [english, ukrainian] : {std::pair{U'{', U'\u0425'}, {U'}', U'\u0407'},
                                             {U':', U'\u0416'}, {U'"', U'\u0404'},
                                             {U'<', U'\u0411'}, {U'>', U'\u042E'},
                                             {U'`', U'\''}, {U'\\', U'\u0491'},
                                             {U'|', U'\u0490'}}) {
        pair.add_key(english, ukrainian);
    }
    return pair;
}

void LayoutPair::add_key(char32_t on_first, char32_t on_second) {
    const auto put = [this](std::size_t side, char32_t key, char32_t value) {
        if (key < dense_limit) {
            dense_[side][key] = value;
        } else {
            far_[side][key] = value;
        }
    };
    put(0, on_first, on_second);
    put(1, on_second, on_first);
}

char32_t LayoutPair::retype(Side typed, char32_t c) const noexcept {
    if (c < dense_limit) {
        return dense_[index(typed)][c];
    }
    const auto& far = far_[index(typed)];
    const auto found = far.find(c);
    return found == far.end() ? c : found->second;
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
