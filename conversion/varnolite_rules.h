#pragma once
// Key-for-key tables between the US-English (QWERTY) and the Ukrainian (ЙЦУКЕН) layouts.

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace nimbra::varnolite_rules {

// (character on one layout, character the same key gives on the other layout)
using KeyPair = std::pair<char32_t, char32_t>;
inline constexpr std::size_t table_size = 65;
using Table = std::array<KeyPair, table_size>;

// English layout -> Ukrainian layout, in table order.
// clang-format off
inline constexpr Table logic{{
    // unshifted letter keys
    {U'q', U'\u0439'}, {U'w', U'\u0446'}, {U'e', U'\u0443'}, {U'r', U'\u043A'},
    {U't', U'\u0435'}, {U'y', U'\u043D'}, {U'u', U'\u0433'}, {U'i', U'\u0448'},
    {U'o', U'\u0449'}, {U'p', U'\u0437'}, {U'[', U'\u0445'}, {U']', U'\u0457'},
    {U'a', U'\u0444'}, {U's', U'\u0456'}, {U'd', U'\u0432'}, {U'f', U'\u0430'},
    {U'g', U'\u043F'}, {U'h', U'\u0440'}, {U'j', U'\u043E'}, {U'k', U'\u043B'},
    {U'l', U'\u0434'}, {U';', U'\u0436'}, {U'\'', U'\u0454'}, {U'z', U'\u044F'},
    {U'x', U'\u0447'}, {U'c', U'\u0441'}, {U'v', U'\u043C'}, {U'b', U'\u0438'},
    {U'n', U'\u0442'}, {U'm', U'\u044C'}, {U',', U'\u0431'}, {U'.', U'\u044E'},
    // shifted Latin letters
    {U'Q', U'\u0419'}, {U'W', U'\u0426'}, {U'E', U'\u0423'}, {U'R', U'\u041A'},
    {U'T', U'\u0415'}, {U'Y', U'\u041D'}, {U'U', U'\u0413'}, {U'I', U'\u0428'},
    {U'O', U'\u0429'}, {U'P', U'\u0417'}, {U'A', U'\u0424'}, {U'S', U'\u0406'},
    {U'D', U'\u0412'}, {U'F', U'\u0410'}, {U'G', U'\u041F'}, {U'H', U'\u0420'},
    {U'J', U'\u041E'}, {U'K', U'\u041B'}, {U'L', U'\u0414'}, {U'Z', U'\u042F'},
    {U'X', U'\u0427'}, {U'C', U'\u0421'}, {U'V', U'\u041C'}, {U'B', U'\u0418'},
    {U'N', U'\u0422'}, {U'M', U'\u042C'},
    // punctuation: "/" and Shift with "/", 2, 3, 4, 6 and 7
    {U'/', U'.'}, {U'?', U','}, {U'@', U'"'}, {U'#', U'\u2116'},
    {U'$', U';'}, {U'^', U':'}, {U'&', U'?'},
}};
// clang-format on

// Every row of `table` read right to left, in the same order.
constexpr Table reversed(const Table& table) {
    Table result{};
    std::transform(table.begin(), table.end(), result.begin(), [](const KeyPair& row) {
        return KeyPair{row.second, row.first};
    });
    return result;
}

// Ukrainian layout -> English layout: every row of `logic` read right to left, same order.
inline constexpr Table logic_eng = reversed(logic);

} // namespace nimbra::varnolite_rules
