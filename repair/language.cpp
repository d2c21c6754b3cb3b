#include "language.h"

namespace nimbra::repair {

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
