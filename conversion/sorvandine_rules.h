#pragma once
// Rule tables of the smiley explainer: the three built-in ones and the user's custom one.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace nimbra::sorvandine_rules {

struct Rule {
    std::u32string pattern;
    std::u32string replacement;
    // False when the pattern holds a character that well-formed UTF-8 cannot (a surrogate, say):
    // in UTF-8 text such a rule never matches.
    bool can_match_utf8() const noexcept;
    friend bool operator==(const Rule&, const Rule&) = default;
};

// Applied in order; patterns within one table are distinct.
using RuleTable = std::vector<Rule>;

// Runs of ")" from 12 down to 1, each with its phrase.
const RuleTable& default_ua();
const RuleTable& default_rus();
const RuleTable& default_eng();

// One row of the settings screen: a "from" text and a "to" text, exactly as typed.
struct CustomRow {
    std::u32string from;
    std::u32string to;
};
inline constexpr std::size_t custom_row_count = 5;
using CustomRows = std::array<CustomRow, custom_row_count>;

// One rule per distinct from-text (empty included), in order of first appearance, each with the
// to-text of its last row. The settings screen passes its five rows (CustomRows); the
// command-line filter passes only the rows given.
RuleTable build_custom(std::span<const CustomRow> rows);

// The user's table: empty at start, replaced whole by replace_custom().
const RuleTable& custom();
void replace_custom(std::span<const CustomRow> rows);

} // namespace nimbra::sorvandine_rules
