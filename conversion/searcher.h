#pragma once
// Searching a text for one unit and for a pattern, shared by the whole-text engine and the
// stream: UTF-32 and UTF-8 alike.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbra::search {

// ---- scanning for one unit, sixteen at a time ------------------------------------------------

// Bit i is set when p[i] == c, for i in 0..15.
#if defined(__SSE2__)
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
#else
template <class CharT> inline std::uint32_t equal_mask16(const CharT* p, CharT c) noexcept {
    std::uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) {
        mask |= static_cast<std::uint32_t>(p[i] == c) << i;
    }
    return mask;
}
#endif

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

// Leftmost occurrence of a non-empty pattern, in time linear in the text searched: a
// Knuth-Morris-Pratt automaton that, while nothing is matched, skips ahead to the next copy of
// the pattern's first unit.
template <class CharT> class Searcher {
public:
    explicit Searcher(std::basic_string_view<CharT> pattern)
        : pattern_(pattern), border_(pattern.size(), 0) {
        // border_[i]: length of the longest proper border of pattern[0..i].
        std::size_t k = 0;
        for (std::size_t i = 1; i < pattern.size(); ++i) {
            while (k > 0 && pattern[i] != pattern[k]) {
                k = border_[k - 1];
            }
            if (pattern[i] == pattern[k]) {
                ++k;
            }
            border_[i] = k;
        }
    }

    // Start of the first occurrence in [first, last), or last.
    const CharT* find(const CharT* first, const CharT* last) const noexcept {
        std::size_t matched = 0;
        return find(first, last, matched);
    }

    // The same; when there is none, `matched` is the length of the pattern's start that ends
    // the text (what a text continued later may complete).
    const CharT* find(const CharT* first, const CharT* last, std::size_t& matched) const noexcept {
        const std::size_t m = pattern_.size();
        matched = 0;
        const CharT* p = first;
        while (p != last) {
            if (matched == 0) {
                p = find_unit<true>(p, last, pattern_[0]);
                if (p == last) {
                    return last;
                }
                matched = 1;
                ++p;
            } else {
                while (matched > 0 && *p != pattern_[matched]) {
                    matched = border_[matched - 1];
                }
                if (*p == pattern_[matched]) {
                    ++matched;
                }
                ++p;
            }
            if (matched == m) {
                return p - m;
            }
        }
        return last;
    }

    std::size_t size() const noexcept { return pattern_.size(); }

private:
    std::basic_string<CharT> pattern_;
    std::vector<std::size_t> border_;
};

} // namespace nimbra::search
