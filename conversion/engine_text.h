#pragma once
// What the explainer's passes share: the two text encodings they run on, and a rule as they read
// it.

#include "conversion/utf8.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace nimbra::sorvandine_engine {

template <class CharT> using String = std::basic_string<CharT>;
template <class CharT> using View = std::basic_string_view<CharT>;

// UTF-32, where a unit is a character, and UTF-8, where a character is a lead byte with its
// continuation bytes. For well-formed UTF-8 a match of a pattern's bytes is a match of its
// characters, so only counting and the empty pattern (which needs the character boundaries)
// differ.
template <class CharT> struct Encoding;

template <> struct Encoding<char32_t> {
    static std::size_t characters(std::u32string_view text) noexcept { return text.size(); }
    static bool starts_character(char32_t) noexcept { return true; }
    static std::size_t first_character_units(std::u32string_view) noexcept { return 1; }
};

template <> struct Encoding<char> {
    static std::size_t characters(std::string_view text) noexcept {
        return utf8::count_code_points(text);
    }
    static bool starts_character(char byte) noexcept {
        return !utf8::is_continuation(static_cast<unsigned char>(byte));
    }
    static std::size_t first_character_units(std::string_view text) noexcept {
        return utf8::sequence_length(reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
};

// A rule in the text's encoding, with the lengths of both sides in characters.
template <class CharT> struct RuleView {
    View<CharT> pattern;
    View<CharT> replacement;
    std::size_t pattern_chars;
    std::size_t replacement_chars;
    // False for a pattern with a character no well-formed text holds (a surrogate, say).
    bool can_match = true;
};

template <class CharT> using Rules = std::span<const RuleView<CharT>>;

} // namespace nimbra::sorvandine_engine
