#include "utf8.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbra::utf8 {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080U;

// Whether the eight bytes at `p` are all ASCII.
inline bool ascii_block(const unsigned char* p) noexcept {
    std::uint64_t block;
    std::memcpy(&block, p, sizeof block);
    return (block & high_bits) == 0;
}

// Character by character from `i` (a character boundary) to at least `stop`: the offset of the
// first bad byte, or where it stopped (at most `stop` + 3) with `bad` false.
std::size_t check_characters(const unsigned char* data, std::size_t size, std::size_t i,
                             std::size_t stop, bool& bad) noexcept {
    while (i < stop) {
        const std::size_t length = sequence_length(data + i, size - i);
        if (length == 0) {
            bad = true;
            return i;
        }
        i += length;
    }
    bad = false;
    return i;
}

// Three masks of 64 bytes: bytes of 0x80 and above, continuation bytes (0x80 to 0xBF), and lead
// bytes of two-byte characters (0xC2 to 0xDF). Bit i is byte i.
struct Classes {
    std::uint64_t high = 0;
    std::uint64_t continuation = 0;
    std::uint64_t lead2 = 0;
};

inline Classes classify64(const unsigned char* p) noexcept {
    Classes classes;
#if defined(__SSE2__)
    const __m128i below_c0 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i above_c1 = _mm_set1_epi8(static_cast<char>(0xC1));
    const __m128i below_e0 = _mm_set1_epi8(static_cast<char>(0xE0));
    for (int k = 0; k < 4; ++k) {
        // As signed bytes 0x80..0xFF are -128..-1, so the ranges are signed comparisons.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto bits = [&](__m128i m) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << (16 * k);
        };
        classes.high |= bits(block);
        classes.continuation |= bits(_mm_cmplt_epi8(block, below_c0));
        classes.lead2 |=
            bits(_mm_and_si128(_mm_cmpgt_epi8(block, above_c1), _mm_cmplt_epi8(block, below_e0)));
    }
#else
    for (int k = 0; k < 64; ++k) {
        const unsigned char byte = p[k];
        classes.high |= std::uint64_t{byte >= 0x80U} << k;
        classes.continuation |= std::uint64_t{byte >= 0x80U && byte < 0xC0U} << k;
        classes.lead2 |= std::uint64_t{byte >= 0xC2U && byte < 0xE0U} << k;
    }
#endif
    return classes;
}

} // namespace

InvalidUtf8::InvalidUtf8(std::size_t offset)
    : std::runtime_error("invalid UTF-8 at byte offset " + std::to_string(offset)),
      offset_(offset) {}

// 64 bytes at a time: a block of ASCII and two-byte characters only is well-formed exactly when
// every continuation byte follows a two-byte lead and every such lead is followed by one (the
// lead may end the block before). Any other block is checked character by character.
std::size_t find_invalid(std::string_view bytes) noexcept {
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    std::uint64_t carry = 0; // 1 when the byte before i is a two-byte lead still owed its second
    bool bad = false;
    while (size - i >= 64) {
        const Classes c = classify64(data + i);
        if ((c.high & ~c.continuation & ~c.lead2) == 0 &&
            c.continuation == (c.lead2 << 1 | carry)) {
            carry = c.lead2 >> 63;
            i += 64;
            continue;
        }
        i = check_characters(data, size, i - carry, i + 64, bad);
        if (bad) {
            return i;
        }
        carry = 0;
    }
    i = check_characters(data, size, i - carry, size, bad);
    return bad ? i : npos;
}

std::size_t count_code_points(std::string_view bytes) noexcept {
    std::size_t count = 0;
    for (const char byte : bytes) {
        count += is_continuation(static_cast<unsigned char>(byte)) ? 0 : 1;
    }
    return count;
}

std::u32string decode(std::string_view bytes) {
    if (const std::size_t bad = find_invalid(bytes); bad != npos) {
        throw InvalidUtf8(bad);
    }
    std::u32string text(count_code_points(bytes), U'\0');
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char32_t* out = text.data();
    while (p != end) {
        if (end - p >= 8 && ascii_block(p)) {
            for (int k = 0; k < 8; ++k) {
                out[k] = p[k];
            }
            p += 8;
            out += 8;
            continue;
        }
        // Known to be well-formed: the lead byte alone gives the length.
        const unsigned char lead = *p;
        const std::size_t length = lead < 0x80U ? 1 : lead < 0xE0U ? 2 : lead < 0xF0U ? 3 : 4;
        *out++ = decode_sequence(p, length);
        p += length;
    }
    return text;
}

std::string encode(std::u32string_view text) {
    std::size_t size = 0;
    for (const char32_t c : text) {
        size += encoded_length(c);
    }
    std::string bytes(size, '\0');
    char* out = bytes.data();
    for (const char32_t c : text) {
        out = encode_to(c, out);
    }
    return bytes;
}

} // namespace nimbra::utf8
