#include "layout_pair.h"

#include "varnolite_convertor.h"

namespace nimbra::repair {

LayoutPair LayoutPair::english_ukrainian() {
    LayoutPair pair;
    pair.languages_[0] = {"en", "en_US", "hunspell-en-us", U"abcdefghijklmnopqrstuvwxyz'", U"ai"};
    pair.languages_[1] = {"uk", "uk_UA", "hunspell-uk", U"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя'",
                          U"абвєжзійоуя"};
    // The window's tables, the same keys both ways.
    pair.base_ = {varnolite_convertor::lookup_for(varnolite_convertor::english_to_ukrainian),
                  varnolite_convertor::lookup_for(varnolite_convertor::ukrainian_to_english)};
    for (std::size_t side = 0; side < 2; ++side) {
        pair.dense_[side].resize(dense_limit);
        for (char32_t c = 0; c < dense_limit; ++c) {
            pair.dense_[side][c] = (*pair.base_[side])(c);
        }
    }
    // Shift with the keys of х, ї, ж, є, б and ю; the apostrophe and ґ keys.
    for (const auto& [english, ukrainian] : {std::pair{U'{', U'\u0425'}, {U'}', U'\u0407'},
                                             {U':', U'\u0416'}, {U'"', U'\u0404'},
                                             {U'<', U'\u0411'}, {U'>', U'\u042E'},
                                             {U'`', U'\''}, {U'\\', U'\u0491'},
                                             {U'|', U'\u0490'}}) {
        pair.dense_[0][english] = ukrainian;
        pair.dense_[1][ukrainian] = english;
    }
    return pair;
}

char32_t LayoutPair::retype(Side typed, char32_t c) const noexcept {
    return c < dense_limit ? dense_[index(typed)][c] : (*base_[index(typed)])(c);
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
