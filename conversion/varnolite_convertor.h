#pragma once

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

} // namespace nimbra::varnolite_convertor
