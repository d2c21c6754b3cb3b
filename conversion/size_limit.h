#pragma once
// Size arithmetic for the length bound on what rules make of a text: sums and products that stick
// at SIZE_MAX instead of wrapping (anything that large is past every bound anyway), and the bound
// itself.

#include "conversion/sorvandine_text_convertor.h"

#include <cstddef>
#include <cstdint>

namespace nimbra::size_limit {

constexpr std::size_t add_sat(std::size_t a, std::size_t b) noexcept {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

constexpr std::size_t mul_sat(std::size_t a, std::size_t b) noexcept {
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

// `length` after `count` replacements of `from` units by `to` units each.
constexpr std::size_t resize_sat(std::size_t length, std::size_t count, std::size_t from,
                                 std::size_t to) noexcept {
    return to >= from ? add_sat(length, mul_sat(count, to - from)) : length - count * (from - to);
}

// The bound on growth: no rule may make a text longer than `limit` characters. The text itself is
// within it (a longer one is refused before any rule), so only growth the rules cause ever stops.
struct Bound {
    std::size_t limit;

    // Throws unless a text of `chars` characters in `units` units is within the bound.
    void check(std::size_t chars, std::size_t units) const {
        if (chars > limit || units == SIZE_MAX) {
            fail();
        }
    }

    [[noreturn]] void fail() const {
        throw sorvandine_text_convertor::ResultTooLong(
            limit, sorvandine_text_convertor::ResultTooLong::Cause::rules);
    }
};

} // namespace nimbra::size_limit
