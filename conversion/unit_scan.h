#pragma once
// Looking at text sixteen units at a time, for UTF-32 and UTF-8 alike: the engines' one use of
// SSE2, with a plain loop in its place on other processors. Each scan gives a bit mask, bit i for
// unit i, so callers read positions off it with <bit>.

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbra::unit_scan {

// What utf8_classes16 gives: three masks of sixteen bytes.
struct Utf8Classes16 {
    std::uint32_t high = 0;
    std::uint32_t continuation = 0;
    std::uint32_t lead2 = 0;
};

#if defined(__SSE2__)

// Bit i is set when p[i] == c, for i in 0..15.
inline std::uint32_t equal_mask16(const char* p, char c) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}

inline std::uint32_t equal_mask16(const char32_t* p, char32_t c) noexcept {
    const __m128i needle = _mm_set1_epi32(static_cast<int>(c));
    const auto* const blocks = reinterpret_cast<const __m128i*>(p);
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(blocks), needle);
    const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(blocks + 1), needle);
    const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(blocks + 2), needle);
    const __m128i e = _mm_cmpeq_epi32(_mm_loadu_si128(blocks + 3), needle);
    // Each lane is all ones or all zeros, so packing with saturation keeps one byte per lane.
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(d, e))));
}

// Bit i is set when low <= p[i] <= high, for i in 0..15.
inline std::uint32_t range_mask16(const unsigned char* p, unsigned char low,
                                  unsigned char high) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Shifted down by `low`, the range starts at 0: a byte is in it when subtracting the range's
    // width (saturating at 0) leaves nothing.
    const __m128i shifted = _mm_sub_epi8(block, _mm_set1_epi8(static_cast<char>(low)));
    const __m128i beyond = _mm_subs_epu8(shifted, _mm_set1_epi8(static_cast<char>(high - low)));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(beyond, _mm_setzero_si128())));
}

// Bit i of each is set when p[i] is 0x80 or above, a continuation byte (0x80 to 0xBF), and a lead
// byte of a two-byte character (0xC2 to 0xDF), for i in 0..15: one load for all three. As signed
// bytes, continuation bytes are -128 to -65 and those leads -62 to -33.
inline Utf8Classes16 utf8_classes16(const unsigned char* p) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i continuation = _mm_cmplt_epi8(block, _mm_set1_epi8(-64));
    const __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(-63)),
                                        _mm_cmplt_epi8(block, _mm_set1_epi8(-32)));
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(block)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(continuation)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(lead2))};
}

#else

template <class CharT> inline std::uint32_t equal_mask16(const CharT* p, CharT c) noexcept {
    std::uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) {
        mask |= static_cast<std::uint32_t>(p[i] == c) << i;
    }
    return mask;
}

inline std::uint32_t range_mask16(const unsigned char* p, unsigned char low,
                                  unsigned char high) noexcept {
    std::uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) {
        mask |= static_cast<std::uint32_t>(p[i] >= low && p[i] <= high) << i;
    }
    return mask;
}

inline Utf8Classes16 utf8_classes16(const unsigned char* p) noexcept {
    return {range_mask16(p, 0x80U, 0xFFU), range_mask16(p, 0x80U, 0xBFU),
            range_mask16(p, 0xC2U, 0xDFU)};
}

#endif

// The same over 64 units.
template <class CharT> inline std::uint64_t equal_mask64(const CharT* p, CharT c) noexcept {
    return equal_mask16(p, c) | std::uint64_t{equal_mask16(p + 16, c)} << 16 |
           std::uint64_t{equal_mask16(p + 32, c)} << 32 |
           std::uint64_t{equal_mask16(p + 48, c)} << 48;
}

inline std::uint64_t range_mask64(const unsigned char* p, unsigned char low,
                                  unsigned char high) noexcept {
    return range_mask16(p, low, high) | std::uint64_t{range_mask16(p + 16, low, high)} << 16 |
           std::uint64_t{range_mask16(p + 32, low, high)} << 32 |
           std::uint64_t{range_mask16(p + 48, low, high)} << 48;
}

// First unit in [p, end) equal to c (or, with `equal` false, different from c), or end.
template <bool equal, class CharT>
inline const CharT* find_unit(const CharT* p, const CharT* end, CharT c) noexcept {
    while (end - p >= 16) {
        const std::uint32_t mask = equal ? equal_mask16(p, c) : ~equal_mask16(p, c) & 0xFFFFU;
        if (mask != 0) {
            return p + std::countr_zero(mask);
        }
        p += 16;
    }
    while (p != end && (*p == c) != equal) {
        ++p;
    }
    return p;
}

} // namespace nimbra::unit_scan
