#include "conversion/rule_pass.h"

#include "conversion/searcher.h"

#include <algorithm>
#include <optional>

namespace nimbra::sorvandine_engine {

using size_limit::add_sat;
using size_limit::Bound;
using size_limit::mul_sat;
using size_limit::resize_sat;

namespace {

// The text after a rule with a non-empty pattern, or nothing when the pattern does not occur.
// `chars` is the character count of `text`, updated to that of the result.
template <class CharT>
std::optional<String<CharT>> replace_all(View<CharT> text, std::size_t& chars,
                                         const RuleView<CharT>& rule, const Bound& bound) {
    const search::Searcher<CharT> searcher(rule.pattern);
    const CharT* const end = text.data() + text.size();
    std::size_t matches = 0;
    for (const CharT* p = text.data(); (p = searcher.find(p, end)) != end; p += searcher.size()) {
        ++matches;
    }
    if (matches == 0) {
        return std::nullopt;
    }
    const std::size_t new_chars =
        resize_sat(chars, matches, rule.pattern_chars, rule.replacement_chars);
    const std::size_t units =
        resize_sat(text.size(), matches, rule.pattern.size(), rule.replacement.size());
    bound.check(new_chars, units);

    String<CharT> result;
    result.reserve(units);
    const CharT* p = text.data();
    for (const CharT* hit; (hit = searcher.find(p, end)) != end; p = hit + searcher.size()) {
        result.append(p, hit);
        result.append(rule.replacement);
    }
    result.append(p, end);
    chars = new_chars;
    return result;
}

// The text after a rule whose empty pattern matches before every character and after the last.
template <class CharT>
String<CharT> insert_everywhere(View<CharT> text, std::size_t& chars, const RuleView<CharT>& rule,
                                const Bound& bound) {
    const std::size_t slots = add_sat(chars, 1);
    const std::size_t new_chars = add_sat(chars, mul_sat(slots, rule.replacement_chars));
    const std::size_t units = add_sat(text.size(), mul_sat(slots, rule.replacement.size()));
    bound.check(new_chars, units);

    String<CharT> result(units, CharT{});
    CharT* out = result.data();
    const View<CharT> r = rule.replacement;
    const auto insert = [&] {
        // A short replacement unit by unit: cheaper than a library call per character.
        if (r.size() <= 8) {
            for (const CharT unit : r) {
                *out++ = unit;
            }
        } else {
            out = std::copy(r.begin(), r.end(), out);
        }
    };
    for (const CharT unit : text) {
        if (Encoding<CharT>::starts_character(unit)) {
            insert();
        }
        *out++ = unit;
    }
    insert();
    chars = new_chars;
    return result;
}

// The text after one rule, or nothing when the rule leaves it as it is.
template <class CharT>
std::optional<String<CharT>> apply_one(View<CharT> text, std::size_t& chars,
                                       const RuleView<CharT>& rule, const Bound& bound) {
    if (rule.pattern.empty()) {
        if (rule.replacement.empty()) {
            return std::nullopt;
        }
        return insert_everywhere(text, chars, rule, bound);
    }
    if (!rule.can_match) {
        return std::nullopt;
    }
    return replace_all(text, chars, rule, bound);
}

} // namespace

template <class CharT>
String<CharT> apply_each(View<CharT> text, Rules<CharT> rules, const Bound& bound) {
    String<CharT> current;
    bool changed = false;
    std::size_t chars = Encoding<CharT>::characters(text);
    for (const RuleView<CharT>& rule : rules) {
        std::optional<String<CharT>> next =
            apply_one(changed ? View<CharT>(current) : text, chars, rule, bound);
        if (next) {
            current = std::move(*next);
            changed = true;
        }
    }
    return changed ? std::move(current) : String<CharT>(text);
}

template std::u32string apply_each(std::u32string_view, Rules<char32_t>, const Bound&);
template std::string apply_each(std::string_view, Rules<char>, const Bound&);

} // namespace nimbra::sorvandine_engine
