#include "typing/correction.h"

#include <algorithm>

namespace nimbra::typing {

std::size_t last_changed_word(std::u32string_view as_typed, std::u32string_view shown) {
    std::size_t end = as_typed.size();
    while (end > 0) {
        const std::size_t space = as_typed.find_last_of(U' ', end - 1);
        const std::size_t begin = space == std::u32string_view::npos ? 0 : space + 1;
        if (as_typed.substr(begin, end - begin) != shown.substr(begin, end - begin)) {
            return begin;
        }
        end = space == std::u32string_view::npos ? 0 : space;
    }
    return 0;
}

bool mixes_scripts(std::u32string_view text) {
    bool latin = false;
    bool cyrillic = false;
    for (const char32_t c : text) {
        if (c == U' ' || c == U'-') {
            latin = cyrillic = false;
            continue;
        }
        latin = latin || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
        cyrillic = cyrillic || (c >= 0x400 && c <= 0x4FF);
        if (latin && cyrillic) {
            return true;
        }
    }
    return false;
}

std::u32string_view word_at(std::u32string_view text, std::size_t at) {
    return text.substr(at, std::min(text.find(U' ', at), text.size()) - at);
}

} // namespace nimbra::typing
