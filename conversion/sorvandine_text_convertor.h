#pragma once

#include "conversion/sorvandine_rules.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbra::sorvandine_text_convertor {

// The engine takes and gives texts of at most `limit` characters (code points), this many unless
// the caller says otherwise: 2^28, that is 1 GiB as UTF-32 and up to 1 GiB as UTF-8. Two checks
// keep to it. A text that is itself longer is refused before any rule, whatever the table. The
// bound on rules then stops only growth they cause: custom rules can multiply a text's length (an
// empty pattern inserts its replacement between all characters, the next rule doubles that, ...),
// and no rule may take a text past the limit.
inline constexpr std::size_t max_result_length = std::size_t{1} << 28;

// Thrown for a text past the limit, and instead of a result that rules would take past it.
class ResultTooLong : public std::length_error {
public:
    // What is too long: the text as it was given, or what the rules make of a text that is
    // itself within the limit.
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
// Throws ResultTooLong with Cause::text when `text` has more than `limit` characters, and with
// Cause::rules when a rule would make an intermediate or final text longer than that.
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

// apply_utf8() with the table encoded already, for a caller that applies one table to many texts.
class Utf8RuleTable;
std::string apply_utf8(std::string_view text, const Utf8RuleTable& table,
                       std::size_t limit = max_result_length);

} // namespace nimbra::sorvandine_text_convertor
