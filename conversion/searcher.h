#pragma once
// Searching a text for a pattern, shared by the whole-text engine and the stream: UTF-32 and
// UTF-8 alike.

#include "conversion/unit_scan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::search {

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
                p = unit_scan::find_unit<true>(p, last, pattern_[0]);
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
