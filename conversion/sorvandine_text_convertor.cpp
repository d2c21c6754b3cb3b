#include "conversion/sorvandine_text_convertor.h"

#include "conversion/engine_text.h"
#include "conversion/rule_pass.h"
#include "conversion/run_table.h"
#include "conversion/size_limit.h"
#include "conversion/utf8_rule_table.h"

#include <optional>
#include <vector>

namespace nimbra::sorvandine_text_convertor {

using sorvandine_engine::Encoding;
using sorvandine_engine::RuleView;
using sorvandine_rules::RuleTable;

ResultTooLong::ResultTooLong(std::size_t limit, Cause cause)
    : std::length_error(cause == Cause::text
                            ? "the text is longer than " + std::to_string(limit) + " characters"
                            : "the rules would make the text longer than " + std::to_string(limit) +
                                  " characters"),
      limit_(limit), cause_(cause) {}

namespace {

// Whether `text` has more than `limit` characters. A text has no more characters than units, so
// only a long one needs counting.
template <class CharT> bool longer_than(std::basic_string_view<CharT> text, std::size_t limit) {
    return text.size() > limit && Encoding<CharT>::characters(text) > limit;
}

// The rules' result. A text past the limit is refused first; then a table of runs goes in one
// pass, any other table in one pass per rule.
template <class CharT>
std::basic_string<CharT> run(std::basic_string_view<CharT> text,
                             std::span<const RuleView<CharT>> rules, std::size_t limit) {
    if (longer_than(text, limit)) {
        throw ResultTooLong(limit, ResultTooLong::Cause::text);
    }
    if (rules.empty()) {
        return std::basic_string<CharT>(text);
    }
    const size_limit::Bound bound{limit};
    if (const auto symbol = sorvandine_engine::run_symbol(rules)) {
        return sorvandine_engine::apply_runs(text, rules, *symbol, bound);
    }
    return sorvandine_engine::apply_each(text, rules, bound);
}

} // namespace

std::u32string apply(std::u32string_view text, const RuleTable& table, std::size_t limit) {
    std::vector<RuleView<char32_t>> rules;
    rules.reserve(table.size());
    for (const sorvandine_rules::Rule& rule : table) {
        rules.push_back(
            {rule.pattern, rule.replacement, rule.pattern.size(), rule.replacement.size(), true});
    }
    return run<char32_t>(text, rules, limit);
}

std::string apply_utf8(std::string_view text, const RuleTable& table, std::size_t limit) {
    return apply_utf8(text, Utf8RuleTable(table), limit);
}

std::string apply_utf8(std::string_view text, const Utf8RuleTable& table, std::size_t limit) {
    return run<char>(text, table.rules(), limit);
}

const RuleTable* table_for(std::string_view lang, std::string_view rule) {
    if (rule == "custom") {
        return &sorvandine_rules::custom();
    }
    if (rule != "default") {
        return nullptr;
    }
    if (lang == "ua") {
        return &sorvandine_rules::default_ua();
    }
    if (lang == "rus") {
        return &sorvandine_rules::default_rus();
    }
    if (lang == "eng") {
        return &sorvandine_rules::default_eng();
    }
    return nullptr;
}

std::u32string convert(std::u32string_view text, std::string_view lang, std::string_view rule,
                       std::size_t limit) {
    const RuleTable* const table = table_for(lang, rule);
    return apply(text, table != nullptr ? *table : RuleTable{}, limit);
}

std::string convert_utf8(std::string_view text, std::string_view lang, std::string_view rule,
                         std::size_t limit) {
    const RuleTable* const table = table_for(lang, rule);
    return apply_utf8(text, table != nullptr ? *table : RuleTable{}, limit);
}

} // namespace nimbra::sorvandine_text_convertor
