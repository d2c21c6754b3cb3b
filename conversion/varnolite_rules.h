#pragma once
// Key-for-key tables between the US-English (QWERTY) and the Ukrainian (ЙЦУКЕН) layouts.

#include <array>
#include <cstddef>
#include <utility>

namespace nimbra::varnolite_rules {

// (character on one layout, character the same key gives on the other layout)
using KeyPair = std::pair<char32_t, char32_t>;
inline constexpr std::size_t table_size = 65;
using Table = std::array<KeyPair, table_size>;

// English layout -> Ukrainian layout, in table order.
extern const Table logic;
// Ukrainian layout -> English layout: every row of `logic` read right to left, same order.
extern const Table logic_eng;

} // namespace nimbra::varnolite_rules
