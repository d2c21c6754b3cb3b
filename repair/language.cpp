#include "language.h"

namespace nimbra::repair {

char32_t fold(char32_t c) noexcept {
    if ((c >= U'A' && c <= U'Z') || (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if (c >= 0x460 && c <= 0x4FF && c % 2 == 0 && !(c >= 0x482 && c <= 0x489)) {
        return c + 1;
    }
    if (c == 0x2BC || c == 0x2019) {
        return U'\''; // the apostrophes Ukrainian writes, as the dictionary has them
    }
    return c;
}

Writing writing_of(std::u32string_view word) noexcept {
    bool later_capitals = false;
    for (std::size_t i = 1; i < word.size(); ++i) {
        later_capitals = later_capitals || fold(word[i]) != word[i];
    }
    if (later_capitals) {
        return Writing::other;
    }
    return !word.empty() && fold(word[0]) != word[0] ? Writing::capitalised : Writing::lower;
}

} // namespace nimbra::repair
