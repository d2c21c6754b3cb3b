#include "sorvandine_text_convertor.h"

#include "searcher.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace nimbra::sorvandine_text_convertor {

using search::equal_mask16;
using search::find_unit;
using search::Searcher;
using sorvandine_rules::RuleTable;

ResultTooLong::ResultTooLong(std::size_t limit, Cause cause)
    : std::length_error(cause == Cause::text
                            ? "the text is longer than " + std::to_string(limit) + " characters"
                            : "the result would be longer than " + std::to_string(limit) +
                                  " characters"),
      limit_(limit), cause_(cause) {}

namespace {

// Size arithmetic that sticks at SIZE_MAX instead of wrapping; anything that large is past every
// limit anyway.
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

// The two text encodings the engine runs on: UTF-32, where a unit is a character, and UTF-8,
// where a character is a lead byte with its continuation bytes. For well-formed UTF-8 a match of
// a pattern's bytes is a match of its characters, so only counting and the empty pattern (which
// needs the character boundaries) differ.
template <class CharT> struct Encoding;

template <> struct Encoding<char32_t> {
    static std::size_t characters(std::u32string_view text) noexcept { return text.size(); }
    static bool starts_character(char32_t) noexcept { return true; }
    static std::size_t first_character_units(std::u32string_view) noexcept { return 1; }
};

template <> struct Encoding<char> {
    static std::size_t characters(std::string_view text) noexcept {
        return utf8::count_code_points(text);
    }
    static bool starts_character(char byte) noexcept {
        return !utf8::is_continuation(static_cast<unsigned char>(byte));
    }
    static std::size_t first_character_units(std::string_view text) noexcept {
        return utf8::sequence_length(reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
};

template <class CharT> struct RuleView {
    std::basic_string_view<CharT> pattern;
    std::basic_string_view<CharT> replacement;
    std::size_t pattern_chars;
    std::size_t replacement_chars;
    // False for a pattern with a character no well-formed text holds (a surrogate, say).
    bool can_match = true;
};

template <class CharT> class Engine {
public:
    using View = std::basic_string_view<CharT>;
    using String = std::basic_string<CharT>;
    using Rules = std::span<const RuleView<CharT>>;

    // The rules' result, or ResultTooLong with the text to blame when it is itself too long.
    static String apply(View text, Rules rules, std::size_t limit) {
        if (rules.empty()) {
            if (longer_than(text, limit)) {
                throw ResultTooLong(limit, ResultTooLong::Cause::text);
            }
            return String(text);
        }
        try {
            return apply_rules(text, rules, limit);
        } catch (const ResultTooLong&) {
            if (longer_than(text, limit)) {
                throw ResultTooLong(limit, ResultTooLong::Cause::text);
            }
            throw;
        }
    }

private:
    // A text has no more characters than units, so only a long one needs counting.
    static bool longer_than(View text, std::size_t limit) {
        return text.size() > limit && Encoding<CharT>::characters(text) > limit;
    }

    static String apply_rules(View text, Rules rules, std::size_t limit) {
        if (const std::optional<View> symbol = run_symbol(rules)) {
            return apply_runs(text, rules, *symbol, limit);
        }
        return apply_each(text, rules, limit);
    }

    // ---- the general way: one pass per rule ------------------------------------------------

    static String apply_each(View text, Rules rules, std::size_t limit) {
        String current;
        bool changed = false;
        std::size_t chars = Encoding<CharT>::characters(text);
        for (const RuleView<CharT>& rule : rules) {
            std::optional<String> next =
                apply_one(changed ? View(current) : text, chars, rule, limit);
            if (next) {
                current = std::move(*next);
                changed = true;
            }
        }
        return changed ? std::move(current) : String(text);
    }

    // The text after `rule`, or nothing when the rule leaves it as it is. `chars` is the
    // character count of `text`, updated to that of the result.
    static std::optional<String> apply_one(View text, std::size_t& chars,
                                           const RuleView<CharT>& rule, std::size_t limit) {
        if (rule.pattern.empty()) {
            return rule.replacement.empty() ? unchanged(chars, limit)
                                            : insert_everywhere(text, chars, rule, limit);
        }
        if (!rule.can_match) {
            return unchanged(chars, limit);
        }
        const Searcher<CharT> searcher(rule.pattern);
        const CharT* const end = text.data() + text.size();
        std::size_t matches = 0;
        for (const CharT* p = text.data(); (p = searcher.find(p, end)) != end;
             p += searcher.size()) {
            ++matches;
        }
        if (matches == 0) {
            return unchanged(chars, limit);
        }
        const std::size_t new_chars =
            resize_sat(chars, matches, rule.pattern_chars, rule.replacement_chars);
        const std::size_t units =
            resize_sat(text.size(), matches, rule.pattern.size(), rule.replacement.size());
        check(new_chars, units, limit);

        String result;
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

    // The empty pattern matches before every character and after the last.
    static std::optional<String> insert_everywhere(View text, std::size_t& chars,
                                                   const RuleView<CharT>& rule, std::size_t limit) {
        const std::size_t slots = add_sat(chars, 1);
        const std::size_t new_chars = add_sat(chars, mul_sat(slots, rule.replacement_chars));
        const std::size_t units = add_sat(text.size(), mul_sat(slots, rule.replacement.size()));
        check(new_chars, units, limit);

        String result(units, CharT{});
        CharT* out = result.data();
        const View r = rule.replacement;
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

    static std::optional<String> unchanged(std::size_t chars, std::size_t limit) {
        if (chars > limit) {
            throw ResultTooLong(limit);
        }
        return std::nullopt;
    }

    // Before anything is allocated: the text after a rule has `chars` characters in `units`.
    static void check(std::size_t chars, std::size_t units, std::size_t limit) {
        if (chars > limit || units == SIZE_MAX) {
            throw ResultTooLong(limit);
        }
    }

    // ---- the single pass for tables of runs --------------------------------------------------
    //
    // When every pattern is a non-empty run of one character c and no replacement contains c
    // (the built-in tables are such), applying the rules one after another acts on each maximal
    // run of c on its own: runs never merge, as replacements hold no c and everything else stays.
    // A run of n becomes, for each rule in order, n / len copies of its replacement (n then
    // being n % len), followed by the c's left over. So one pass over the text does it all.

    // The character (its units) every pattern repeats, if the table has that shape.
    static std::optional<View> run_symbol(Rules rules) {
        const View first = rules.front().pattern;
        if (first.empty()) {
            return std::nullopt;
        }
        const std::size_t k = Encoding<CharT>::first_character_units(first);
        if (k == 0) {
            return std::nullopt;
        }
        const View symbol = first.substr(0, k);
        for (const RuleView<CharT>& rule : rules) {
            const View pattern = rule.pattern;
            if (pattern.empty() || !rule.can_match || pattern.size() % k != 0) {
                return std::nullopt;
            }
            for (std::size_t i = 0; i < pattern.size(); i += k) {
                if (pattern.compare(i, k, symbol) != 0) {
                    return std::nullopt;
                }
            }
            if (rule.replacement.find(symbol) != View::npos) {
                return std::nullopt;
            }
        }
        return symbol;
    }

    // Calls visit(start, n) for each maximal run of n >= 1 copies of `symbol`, left to right.
    template <class Visit> static void for_each_run(View text, View symbol, Visit&& visit) {
        if (symbol.size() == 1) {
            for_each_unit_run(text, symbol[0], visit);
            return;
        }
        // A character of several UTF-8 bytes: find its lead byte, then compare the rest.
        const CharT* p = text.data();
        const CharT* const end = p + text.size();
        const std::size_t k = symbol.size();
        const auto symbol_at = [&](const CharT* q) {
            return static_cast<std::size_t>(end - q) >= k &&
                   std::equal(symbol.begin(), symbol.end(), q);
        };
        while (true) {
            const CharT* const hit = find_unit<true>(p, end, symbol[0]);
            if (hit == end) {
                return;
            }
            if (!symbol_at(hit)) {
                p = hit + 1;
                continue;
            }
            const CharT* q = hit + k;
            std::size_t n = 1;
            while (symbol_at(q)) {
                q += k;
                ++n;
            }
            visit(hit, n);
            p = q;
        }
    }

    // for_each_run() for a one-unit symbol: 64 units at a time as a bit mask, each run read off
    // the mask with a few bit operations.
    template <class Visit> static void for_each_unit_run(View text, CharT c, Visit&& visit) {
        const CharT* const data = text.data();
        const std::size_t size = text.size();
        constexpr std::size_t none = SIZE_MAX;
        std::size_t open = none; // start of a run that reached the end of the last block
        std::size_t i = 0;
        for (; size - i >= 64; i += 64) {
            std::uint64_t mask = equal_mask16(data + i, c) |
                                 std::uint64_t{equal_mask16(data + i + 16, c)} << 16 |
                                 std::uint64_t{equal_mask16(data + i + 32, c)} << 32 |
                                 std::uint64_t{equal_mask16(data + i + 48, c)} << 48;
            if (open != none) {
                const int length = std::countr_one(mask);
                if (length == 64) {
                    continue;
                }
                visit(data + open, i + static_cast<std::size_t>(length) - open);
                open = none;
                mask &= ~std::uint64_t{0} << length;
            }
            while (mask != 0) {
                const int start = std::countr_zero(mask);
                const int length = std::countr_one(mask >> start);
                if (start + length == 64) {
                    open = i + static_cast<std::size_t>(start);
                    break;
                }
                visit(data + i + start, static_cast<std::size_t>(length));
                mask &= ~std::uint64_t{0} << (start + length);
            }
        }
        for (; i < size; ++i) {
            if (data[i] == c) {
                if (open == none) {
                    open = i;
                }
            } else if (open != none) {
                visit(data + open, i - open);
                open = none;
            }
        }
        if (open != none) {
            visit(data + open, size - open);
        }
    }

    // Runs shorter than this are counted in a histogram and get their result from a cache.
    static constexpr std::size_t short_run = 128;

    // Short copies move a fixed block of this many units (128 bytes) whatever their length, which
    // saves the mispredicted branches of a length-dependent loop; the source must be readable
    // and the destination writable for a whole block.
    static constexpr std::size_t block = 128 / sizeof(CharT);

    static CharT* copy_block(CharT* out, const CharT* from, std::size_t n) noexcept {
        if (n <= block) {
            std::memcpy(out, from, block * sizeof(CharT));
        } else {
            std::memcpy(out, from, n * sizeof(CharT));
        }
        return out + n;
    }

    static String apply_runs(View text, Rules rules, View symbol, std::size_t limit) {
        const std::size_t k = symbol.size();
        std::array<std::size_t, short_run> histogram{};
        std::vector<std::size_t> uses(rules.size(), 0); // matches of each rule, all runs
        const auto count_run = [&](std::size_t n, std::size_t times) {
            for (std::size_t i = 0; i < rules.size(); ++i) {
                const std::size_t len = rules[i].pattern_chars;
                uses[i] = add_sat(uses[i], mul_sat(n / len, times));
                n %= len;
            }
        };

        bool any_run = false;
        for_each_run(text, symbol, [&](const CharT*, std::size_t n) {
            any_run = true;
            if (n < short_run) {
                ++histogram[n];
            } else {
                count_run(n, 1);
            }
        });
        for (std::size_t n = 1; n < short_run; ++n) {
            if (histogram[n] != 0) {
                count_run(n, histogram[n]);
            }
        }

        // The length after each rule, as the rules one by one would leave it. A text has no more
        // characters than units, so the characters need counting only if the units pass.
        const auto lengths_fit = [&](bool count_chars) {
            std::size_t chars = count_chars ? Encoding<CharT>::characters(text) : 0;
            std::size_t units = text.size();
            for (std::size_t i = 0; i < rules.size(); ++i) {
                const RuleView<CharT>& rule = rules[i];
                units = resize_sat(units, uses[i], rule.pattern.size(), rule.replacement.size());
                if (units == SIZE_MAX) {
                    return false;
                }
                if (count_chars) {
                    chars = resize_sat(chars, uses[i], rule.pattern_chars, rule.replacement_chars);
                }
                if ((count_chars ? chars : units) > limit) {
                    return false;
                }
            }
            return true;
        };
        if (!lengths_fit(false) && !lengths_fit(true)) {
            throw ResultTooLong(limit);
        }
        if (!any_run) {
            return String(text);
        }
        std::size_t units = text.size();
        for (std::size_t i = 0; i < rules.size(); ++i) {
            units =
                resize_sat(units, uses[i], rules[i].pattern.size(), rules[i].replacement.size());
        }

        const auto expand = [&](auto&& append, std::size_t n) {
            for (const RuleView<CharT>& rule : rules) {
                for (std::size_t copies = n / rule.pattern_chars; copies > 0; --copies) {
                    append(rule.replacement);
                }
                n %= rule.pattern_chars;
            }
            for (; n > 0; --n) {
                append(symbol);
            }
        };
        // The results for the short runs that occur, one after another with a block of slack each.
        std::vector<CharT> cache;
        std::array<std::size_t, short_run> cache_at{};
        std::array<std::size_t, short_run> cache_size{};
        for (std::size_t n = 1; n < short_run; ++n) {
            if (histogram[n] != 0) {
                cache_at[n] = cache.size();
                expand([&](View piece) { cache.insert(cache.end(), piece.begin(), piece.end()); },
                       n);
                cache_size[n] = cache.size() - cache_at[n];
                cache.resize(cache.size() + block);
            }
        }

        String result(units + block, CharT{});
        CharT* out = result.data();
        const CharT* p = text.data();
        const CharT* const end = p + text.size();
        for_each_run(text, symbol, [&](const CharT* start, std::size_t n) {
            const std::size_t before = static_cast<std::size_t>(start - p);
            if (static_cast<std::size_t>(end - p) >= block) {
                out = copy_block(out, p, before);
            } else {
                out = std::copy(p, start, out);
            }
            if (n < short_run) {
                out = copy_block(out, cache.data() + cache_at[n], cache_size[n]);
            } else {
                expand([&](View piece) { out = std::copy(piece.begin(), piece.end(), out); }, n);
            }
            p = start + n * k;
        });
        std::copy(p, end, out);
        result.resize(units);
        return result;
    }
};

std::vector<RuleView<char32_t>> views_of(const RuleTable& table) {
    std::vector<RuleView<char32_t>> views;
    views.reserve(table.size());
    for (const sorvandine_rules::Rule& rule : table) {
        views.push_back(
            {rule.pattern, rule.replacement, rule.pattern.size(), rule.replacement.size(), true});
    }
    return views;
}

} // namespace

std::u32string apply(std::u32string_view text, const RuleTable& table, std::size_t limit) {
    const std::vector<RuleView<char32_t>> rules = views_of(table);
    return Engine<char32_t>::apply(text, rules, limit);
}

std::string apply_utf8(std::string_view text, const RuleTable& table, std::size_t limit) {
    std::vector<std::string> encoded;
    encoded.reserve(2 * table.size());
    for (const sorvandine_rules::Rule& rule : table) {
        encoded.push_back(utf8::encode(rule.pattern));
        encoded.push_back(utf8::encode(rule.replacement));
    }
    std::vector<RuleView<char>> rules;
    rules.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::u32string& pattern = table[i].pattern;
        rules.push_back({encoded[2 * i], encoded[2 * i + 1], pattern.size(),
                         table[i].replacement.size(),
                         std::all_of(pattern.begin(), pattern.end(), utf8::is_scalar)});
    }
    return Engine<char>::apply(text, rules, limit);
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
