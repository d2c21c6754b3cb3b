#pragma once
// UTF-8 decoding and encoding. Decoding is strict: overlong forms, surrogates, values past
// U+10FFFF and truncated sequences are all rejected, and the error names the byte offset.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbra::utf8 {

inline constexpr std::size_t npos = std::string_view::npos;

// Offset of the first byte that does not begin a well-formed character (a lead byte whose
// sequence is broken or cut short counts as the bad byte), or npos when all of `bytes` is
// well-formed UTF-8.
std::size_t find_invalid(std::string_view bytes) noexcept;

class InvalidUtf8 : public std::runtime_error {
public:
    explicit InvalidUtf8(std::size_t offset);
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

// Code points of `bytes`. Throws InvalidUtf8 with the offset find_invalid() reports.
std::u32string decode(std::string_view bytes);

// UTF-8 of `text`. A value that is no Unicode scalar (a surrogate or past U+10FFFF) is written
// as U+FFFD, so the result is always well-formed.
std::string encode(std::u32string_view text);

// Number of characters in `bytes`, which must be well-formed: every byte that is not a
// continuation byte starts one.
std::size_t count_code_points(std::string_view bytes) noexcept;

inline constexpr bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0U) == 0x80U;
}

// Length of the character that `lead` starts, read from the lead byte alone: right for
// well-formed text, where it is the only reading needed (1 to 4).
inline constexpr std::size_t lead_length(unsigned char lead) noexcept {
    return lead < 0x80U ? 1 : lead < 0xE0U ? 2 : lead < 0xF0U ? 3 : 4;
}

// The largest offset not past `at` (nor past the end) where a character starts or `bytes` ends:
// where a piece of well-formed text may be cut without cutting a character.
inline constexpr std::size_t boundary_before(std::string_view bytes, std::size_t at) noexcept {
    if (at >= bytes.size()) {
        return bytes.size();
    }
    while (at > 0 && is_continuation(static_cast<unsigned char>(bytes[at]))) {
        --at;
    }
    return at;
}

// Length of the longest start of well-formed `bytes` that ends between two characters: all of
// it, less a character cut short at its end (as when text arrives in pieces).
inline constexpr std::size_t whole_prefix(std::string_view bytes) noexcept {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= size && back <= 4; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if (!is_continuation(byte)) {
            return lead_length(byte) > back ? size - back : size;
        }
    }
    return size;
}

// Length of the well-formed character that starts at `p` with `available` bytes left (1 to 4),
// or 0 when the bytes there do not form one.
inline constexpr std::size_t sequence_length(const unsigned char* p,
                                             std::size_t available) noexcept {
    const unsigned char lead = p[0];
    if (lead < 0x80U) {
        return 1;
    }
    if (lead < 0xC2U || lead > 0xF4U) {
        return 0;
    }
    const std::size_t length = lead_length(lead);
    if (available < length) {
        return 0;
    }
    // The second byte's range depends on the lead byte; later ones are plain continuations.
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    if (lead == 0xE0U) {
        low = 0xA0U;
    } else if (lead == 0xEDU) {
        high = 0x9FU;
    } else if (lead == 0xF0U) {
        low = 0x90U;
    } else if (lead == 0xF4U) {
        high = 0x8FU;
    }
    if (p[1] < low || p[1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(p[i])) {
            return 0;
        }
    }
    return length;
}

// The code point of a two-byte character: its lead byte and continuation byte.
inline constexpr char32_t decode_two(unsigned char lead, unsigned char next) noexcept {
    return (char32_t{lead & 0x1FU} << 6) | (next & 0x3FU);
}

// The code point of the well-formed sequence of `length` bytes at `p`.
inline constexpr char32_t decode_sequence(const unsigned char* p, std::size_t length) noexcept {
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return decode_two(p[0], p[1]);
    case 3:
        return (char32_t{p[0] & 0x0FU} << 12) | (char32_t{p[1] & 0x3FU} << 6) | (p[2] & 0x3FU);
    default:
        return (char32_t{p[0] & 0x07U} << 18) | (char32_t{p[1] & 0x3FU} << 12) |
               (char32_t{p[2] & 0x3FU} << 6) | (p[3] & 0x3FU);
    }
}

inline constexpr bool is_scalar(char32_t c) noexcept {
    return c < 0xD800U || (c > 0xDFFFU && c <= 0x10FFFFU);
}

// Bytes that encode(c) writes for one code point.
inline constexpr std::size_t encoded_length(char32_t c) noexcept {
    if (c < 0x80U) {
        return 1;
    }
    if (c < 0x800U) {
        return 2;
    }
    // U+FFFD, written for a non-scalar, takes three bytes as well
    return c < 0x10000U || c > 0x10FFFFU ? 3 : 4;
}

// Writes the UTF-8 of `c` (U+FFFD for a non-scalar) at `out`, at most four bytes; returns the
// end of what it wrote. The one encoder: encode() and the layout tables are made with it.
inline constexpr char* encode_to(char32_t c, char* out) noexcept {
    if (!is_scalar(c)) {
        c = 0xFFFDU;
    }
    if (c < 0x80U) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800U) {
        *out++ = static_cast<char>(0xC0U | (c >> 6));
        *out++ = static_cast<char>(0x80U | (c & 0x3FU));
    } else if (c < 0x10000U) {
        *out++ = static_cast<char>(0xE0U | (c >> 12));
        *out++ = static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
        *out++ = static_cast<char>(0x80U | (c & 0x3FU));
    } else {
        *out++ = static_cast<char>(0xF0U | (c >> 18));
        *out++ = static_cast<char>(0x80U | ((c >> 12) & 0x3FU));
        *out++ = static_cast<char>(0x80U | ((c >> 6) & 0x3FU));
        *out++ = static_cast<char>(0x80U | (c & 0x3FU));
    }
    return out;
}

// A character of at most three UTF-8 bytes, with their number: four bytes in all, so that writing
// it is one fixed-size copy whose fourth byte lands in room the next write or the end trims.
struct Short {
    char bytes[3] = {};
    unsigned char length = 0;
};

// The Short of `c`, which must take at most three bytes (as every character below U+10000 does).
inline constexpr Short encode_short(char32_t c) noexcept {
    char bytes[4] = {};
    const auto length = static_cast<unsigned char>(encode_to(c, bytes) - bytes);
    return {{bytes[0], bytes[1], bytes[2]}, length};
}

// A lone byte written as itself.
inline constexpr Short byte_alone(unsigned char byte) noexcept {
    return {{static_cast<char>(byte), 0, 0}, 1};
}

} // namespace nimbra::utf8
