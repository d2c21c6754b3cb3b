#pragma once
// The layout tables of both directions, built at compile time: one lookup per direction, which
// the whole-text mapping and the filter's piece-by-piece mapper both read.

#include "conversion/utf8.h"
#include "conversion/varnolite_rules.h"

#include <array>
#include <string_view>

namespace nimbra::varnolite_convertor {

// Keys below this code point are looked up in a dense array; the tables have one key above
// it ("№", U+2116), which is checked on its own.
inline constexpr char32_t dense_limit = 0x460;

// Every character below this (all of one or two UTF-8 bytes) also has its result ready as UTF-8.
inline constexpr char32_t utf8_table_limit = 0x800;

// Every character's result: by code point, as UTF-8 for the characters of one or two bytes, and
// byte by byte for a table whose keys are all ASCII.
class Lookup {
public:
    using Utf8 = utf8::Short;

    constexpr explicit Lookup(const varnolite_rules::Table& table) {
        for (char32_t c = 0; c < dense_limit; ++c) {
            dense_[c] = c;
        }
        for (const auto& [key, value] : table) {
            if (key < dense_limit) {
                dense_[key] = value;
            } else {
                ++far_keys_;
                far_key_ = key;
                far_value_ = value;
            }
        }
        for (char32_t c = 0; c < utf8_table_limit; ++c) {
            utf8_[c] = encode_short((*this)(c));
        }
        for (unsigned b = 0; b < 0x100; ++b) {
            byte_utf8_[b] = b < 0x80 ? utf8_[b] : utf8::byte_alone(static_cast<unsigned char>(b));
        }
        ascii_keys_only_ = true;
        never_grows_ = true;
        for (const auto& [key, value] : table) {
            ascii_keys_only_ = ascii_keys_only_ && key < 0x80;
            never_grows_ = never_grows_ && utf8::encoded_length(value) <= utf8::encoded_length(key);
        }
    }

    constexpr char32_t operator()(char32_t c) const noexcept {
        if (c < dense_limit) {
            return dense_[c];
        }
        return c == far_key_ && far_keys_ == 1 ? far_value_ : c;
    }

    constexpr int far_keys() const noexcept { return far_keys_; }

    // The result for a character below utf8_table_limit, as UTF-8.
    const Utf8& utf8(char32_t c) const noexcept { return utf8_[c]; }

    // For ASCII the result of the character, for any other byte that byte alone. When only
    // ASCII characters are keys, mapping byte by byte with this is the whole conversion.
    const Utf8& byte_utf8(unsigned char byte) const noexcept { return byte_utf8_[byte]; }
    constexpr bool ascii_keys_only() const noexcept { return ascii_keys_only_; }

    // Whether no result takes more UTF-8 bytes than its key, so the text cannot grow.
    constexpr bool never_grows() const noexcept { return never_grows_; }

private:
    static constexpr Utf8 encode_short(char32_t c) {
        if (utf8::encoded_length(c) > 3) {
            throw "a key below U+0800 maps past U+FFFF"; // stops the constant evaluation
        }
        return utf8::encode_short(c);
    }

    std::array<char32_t, dense_limit> dense_{};
    std::array<Utf8, utf8_table_limit> utf8_{};
    std::array<Utf8, 0x100> byte_utf8_{};
    bool ascii_keys_only_ = false;
    bool never_grows_ = false;
    int far_keys_ = 0;
    char32_t far_key_ = 0;
    char32_t far_value_ = 0;
};

// The lookup of a direction code, or nullptr for a code that leaves the text unchanged.
const Lookup* lookup_for(std::string_view mode) noexcept;

} // namespace nimbra::varnolite_convertor
