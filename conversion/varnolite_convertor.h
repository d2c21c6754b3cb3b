#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra::varnolite_convertor {

// Direction codes.
inline constexpr std::string_view english_to_ukrainian = "0";
inline constexpr std::string_view ukrainian_to_english = "1";

// Maps every character of `text` once through the table chosen by `mode`:
// "0" uses logic, "1" uses logic_eng, any other code returns `text` unchanged.
// The result has exactly as many characters (code points) as `text`.
std::u32string get_text(std::u32string_view text, std::string_view mode);

// get_text() over UTF-8: `text` should be well-formed UTF-8 and the result is its mapping,
// again in UTF-8. Bytes that do not form a character are copied through unchanged.
std::string get_text_utf8(std::string_view text, std::string_view mode);

// Letters that tell which layout a text was typed in: Latin letters are ASCII A-Z and a-z,
// Cyrillic letters are the letters of the Cyrillic block U+0400-U+04FF (Ukrainian, and also
// Russian and others). Digits, punctuation, emoji and other scripts are not counted.
struct LetterCounts {
    std::size_t latin = 0;
    std::size_t cyrillic = 0;

    LetterCounts& operator+=(const LetterCounts& other) noexcept {
        latin += other.latin;
        cyrillic += other.cyrillic;
        return *this;
    }
};

LetterCounts count_letters(std::u32string_view text) noexcept;
// Over UTF-8; bytes that form no character are not counted.
LetterCounts count_letters_utf8(std::string_view text) noexcept;

// The direction that repairs a text with these letters: more Latin than Cyrillic letters means
// it was typed on the English layout when Ukrainian was meant (english_to_ukrainian), more
// Cyrillic than Latin the reverse (ukrainian_to_english). A tie, which includes a text with no
// letters at all, gives no_direction, for which get_text() returns the text unchanged.
inline constexpr std::string_view no_direction = "";
std::string_view direction_for(const LetterCounts& counts) noexcept;

// direction_for(count_letters(text)).
std::string_view detect_direction(std::u32string_view text) noexcept;
std::string_view detect_direction_utf8(std::string_view text) noexcept;

} // namespace nimbra::varnolite_convertor
