#include "repair/line_fix.h"

#include "conversion/varnolite_convertor.h"
#include "repair/whole_text.h"

#include <algorithm>

namespace nimbra::repair {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Whether the word holds a letter, or a key that is a letter on the other layout (";bnnz").
bool has_letters(std::string_view word) {
    const varnolite_convertor::LetterCounts counts = varnolite_convertor::count_letters_utf8(word);
    return counts.latin + counts.cyrillic > 0 ||
           word.find_first_of(";:'\"[]{},<.>`~") != std::string_view::npos;
}

// Where the last word with letters begins; the line's size when no word has any.
std::size_t last_lettered_begin(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0) {
        const std::size_t begin = last_word_begin(line.substr(0, end));
        if (begin == end) {
            break;
        }
        const std::string_view word = line.substr(begin, end - begin);
        const std::size_t word_end = begin + std::min(word.size(), word.find_first_of(" \t\r\f\v"));
        if (has_letters(line.substr(begin, word_end - begin))) {
            return begin;
        }
        end = begin;
    }
    return line.size();
}

} // namespace

std::size_t last_word_begin(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) {
        --end;
    }
    std::size_t begin = end;
    while (begin > 0 && !is_blank(line[begin - 1])) {
        --begin;
    }
    return begin == end ? line.size() : begin;
}

std::optional<LineFix> fix_line_end(const KeyboardLayouts& layouts, std::string_view line,
                                    std::string_view repaired, bool word_only) {
    const auto changed = [&](std::size_t begin, std::string text) -> std::optional<LineFix> {
        if (text == line.substr(begin)) {
            return std::nullopt;
        }
        return LineFix{begin, std::move(text)};
    };
    if (repaired == line) {
        const std::size_t begin = last_lettered_begin(line);
        return changed(begin, retype_whole(layouts, line.substr(begin)));
    }
    if (word_only) {
        // The repair keeps every blank, so the last word of the one is that of the other.
        return changed(last_word_begin(line),
                       std::string(repaired.substr(last_word_begin(repaired))));
    }
    std::size_t differs = 0;
    while (differs < line.size() && differs < repaired.size() &&
           line[differs] == repaired[differs]) {
        ++differs;
    }
    std::size_t begin = differs;
    while (begin > 0 && !is_blank(line[begin - 1])) {
        --begin;
    }
    return changed(begin, std::string(repaired.substr(begin)));
}

} // namespace nimbra::repair
