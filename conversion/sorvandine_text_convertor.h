#pragma once

#include "sorvandine_rules.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbra::sorvandine_text_convertor {

// Custom rules can multiply a text's length (an empty pattern inserts its replacement between
// all characters, the next rule doubles that, ...). The engine's default bound on that growth: no
// rule may make a text longer than this many characters (code points), 2^28, that is 1 GiB as
// UTF-32 and up to 1 GiB as UTF-8. A text that is itself longer is not refused for its length:
// then it is its own length that no rule may pass.
inline constexpr std::size_t max_result_length = std::size_t{1} << 28;

// Thrown instead of returning a result that rules have made longer than the bound.
class ResultTooLong : public std::length_error {
public:
    // What was refused: a text within the limit that the rules would take past it (rules), or a
    // text already past the limit that the rules would make longer still (text). Callers that
    // refuse a long text of their own accord name it with Cause::text too.
    enum class Cause { text, rules };

    explicit ResultTooLong(std::size_t limit, Cause cause = Cause::rules);
    std::size_t limit() const noexcept { return limit_; }
    Cause cause() const noexcept { return cause_; }

private:
    std::size_t limit_;
    Cause cause_;
};

// Applies `table` rule after rule; each rule replaces every non-overlapping occurrence of its
// pattern, found left to right, in the output of the previous rule. An empty pattern inserts its
// replacement before every character and after the last.
// Throws ResultTooLong when a rule would make an intermediate or final text longer than `limit`
// characters, or longer than `text` itself when that is longer than `limit`. A text past the limit
// is returned as the rules leave it as long as no rule makes it longer: with an empty table, say.
std::u32string apply(std::u32string_view text, const sorvandine_rules::RuleTable& table,
                     std::size_t limit = max_result_length);

// lang: "ua", "rus" or "eng"; rule: "default" (built-in table of lang) or "custom".
// Unknown codes return `text` unchanged, as an empty table does. Throws ResultTooLong as apply()
// does.
std::u32string convert(std::u32string_view text, std::string_view lang, std::string_view rule,
                       std::size_t limit = max_result_length);

// The table convert() uses for these codes, or nullptr when it leaves the text unchanged.
const sorvandine_rules::RuleTable* table_for(std::string_view lang, std::string_view rule);

// apply() and convert() over UTF-8, for callers that hold UTF-8 text (the command-line filter).
// `text` must be well-formed UTF-8 (check it with utf8::find_invalid first); the result is then
// the UTF-8 of what apply()/convert() return for the decoded text, with the limit counting
// characters (code points) in the same way. Other bytes give some other text, safely.
std::string apply_utf8(std::string_view text, const sorvandine_rules::RuleTable& table,
                       std::size_t limit = max_result_length);
std::string convert_utf8(std::string_view text, std::string_view lang, std::string_view rule,
                         std::size_t limit = max_result_length);

} // namespace nimbra::sorvandine_text_convertor
