#include "conversion/run_table.h"

#include "conversion/unit_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nimbra::sorvandine_engine {

using size_limit::add_sat;
using size_limit::Bound;
using size_limit::mul_sat;
using size_limit::resize_sat;
using unit_scan::find_unit;

namespace {

// Calls visit(start, n) for each maximal run of n >= 1 copies of a one-unit symbol c, left to
// right.
//
// Fast path: the text is read 64 units at a time as a bit mask of the units equal to c, and each
// run is read off the mask with two bit counts, so the loop costs a few instructions per run
// rather than per unit. A run that reaches a block's end is held open into the next block; the
// units after the last whole block go one by one.
template <class CharT, class Visit> class UnitRuns {
public:
    UnitRuns(View<CharT> text, CharT c, Visit& visit)
        : data_(text.data()), size_(text.size()), c_(c), visit_(visit) {}

    void scan() {
        std::size_t i = 0;
        for (; size_ - i >= 64; i += 64) {
            block(i, unit_scan::equal_mask64(data_ + i, c_));
        }
        for (; i < size_; ++i) {
            unit(i);
        }
        close(size_);
    }

private:
    static constexpr std::size_t none = SIZE_MAX;

    // The runs in the 64 units from `at`, whose bits are set in `mask`.
    void block(std::size_t at, std::uint64_t mask) {
        if (open_ != none) {
            const int length = std::countr_one(mask);
            if (length == 64) {
                return; // the open run goes on through the whole block
            }
            close(at + static_cast<std::size_t>(length));
            mask = clear_below(mask, length);
        }
        while (mask != 0) {
            const int start = std::countr_zero(mask);
            const int end = start + std::countr_one(mask >> start);
            open_ = at + static_cast<std::size_t>(start);
            if (end == 64) {
                return; // held open into the next block
            }
            close(at + static_cast<std::size_t>(end));
            mask = clear_below(mask, end);
        }
    }

    // One unit after the last whole block.
    void unit(std::size_t i) {
        if (data_[i] != c_) {
            close(i);
        } else if (open_ == none) {
            open_ = i;
        }
    }

    // Ends the open run, if there is one, before `end`.
    void close(std::size_t end) {
        if (open_ != none) {
            visit_(data_ + open_, end - open_);
            open_ = none;
        }
    }

    // `mask` without its lowest `bits` bits (fewer than 64).
    static std::uint64_t clear_below(std::uint64_t mask, int bits) noexcept {
        return mask & ~std::uint64_t{0} << bits;
    }

    const CharT* data_;
    std::size_t size_;
    CharT c_;
    Visit& visit_;
    std::size_t open_ = none; // start of the run not yet ended
};

// Calls visit(start, n) for each maximal run of n >= 1 copies of `symbol`, left to right.
template <class CharT, class Visit>
void for_each_run(View<CharT> text, View<CharT> symbol, Visit&& visit) {
    if (symbol.size() == 1) {
        UnitRuns<CharT, Visit>(text, symbol[0], visit).scan();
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

// Runs shorter than this are counted in a histogram and get their result from a cache.
constexpr std::size_t short_run = 128;

template <class CharT> class RunPass {
public:
    RunPass(Rules<CharT> rules, View<CharT> symbol)
        : rules_(rules), symbol_(symbol), uses_(rules.size(), 0) {}

    String<CharT> apply(View<CharT> text, const Bound& bound) {
        count_runs(text);
        const std::size_t units = check_lengths(text, bound);
        if (!any_run_) {
            return String<CharT>(text);
        }
        cache_short_runs();
        return write(text, units);
    }

private:
    // Step 1, count: how often each rule matches, over all runs. Short runs are tallied by
    // length first, so each length is divided out by the rules once.
    void count_runs(View<CharT> text) {
        for_each_run(text, symbol_, [&](const CharT*, std::size_t n) {
            any_run_ = true;
            if (n < short_run) {
                ++histogram_[n];
            } else {
                count_run(n, 1);
            }
        });
        for (std::size_t n = 1; n < short_run; ++n) {
            if (histogram_[n] != 0) {
                count_run(n, histogram_[n]);
            }
        }
    }

    // Adds the matches of `times` runs of n to each rule's count.
    void count_run(std::size_t n, std::size_t times) {
        for (std::size_t i = 0; i < rules_.size(); ++i) {
            const std::size_t len = rules_[i].pattern_chars;
            uses_[i] = add_sat(uses_[i], mul_sat(n / len, times));
            n %= len;
        }
    }

    // Step 2, check lengths: the length after each rule, as the rules one by one would leave it,
    // must stay within the bound. Returns the result's length in units.
    std::size_t check_lengths(View<CharT> text, const Bound& bound) const {
        // A text has no more characters than units, so the characters need counting only if the
        // units do not pass.
        if (!lengths_fit(text, bound, false) && !lengths_fit(text, bound, true)) {
            bound.fail();
        }
        std::size_t units = text.size();
        for (std::size_t i = 0; i < rules_.size(); ++i) {
            units =
                resize_sat(units, uses_[i], rules_[i].pattern.size(), rules_[i].replacement.size());
        }
        return units;
    }

    // Whether every length after a rule is within the bound, in units or in characters.
    bool lengths_fit(View<CharT> text, const Bound& bound, bool count_chars) const {
        std::size_t chars = count_chars ? Encoding<CharT>::characters(text) : 0;
        std::size_t units = text.size();
        for (std::size_t i = 0; i < rules_.size(); ++i) {
            const RuleView<CharT>& rule = rules_[i];
            units = resize_sat(units, uses_[i], rule.pattern.size(), rule.replacement.size());
            if (units == SIZE_MAX) {
                return false;
            }
            if (count_chars) {
                chars = resize_sat(chars, uses_[i], rule.pattern_chars, rule.replacement_chars);
            }
            if ((count_chars ? chars : units) > bound.limit) {
                return false;
            }
        }
        return true;
    }

    // Passes what a run of n becomes, piece by piece, to append(piece).
    template <class Append> void expand(std::size_t n, Append&& append) const {
        for (const RuleView<CharT>& rule : rules_) {
            for (std::size_t copies = n / rule.pattern_chars; copies > 0; --copies) {
                append(rule.replacement);
            }
            n %= rule.pattern_chars;
        }
        for (; n > 0; --n) {
            append(symbol_);
        }
    }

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

    // Step 3, cache short runs: the result of each short run that occurs, one after another with
    // a block of slack each, so that writing one is a single block copy.
    void cache_short_runs() {
        for (std::size_t n = 1; n < short_run; ++n) {
            if (histogram_[n] != 0) {
                cache_at_[n] = cache_.size();
                expand(n, [&](View<CharT> piece) {
                    cache_.insert(cache_.end(), piece.begin(), piece.end());
                });
                cache_size_[n] = cache_.size() - cache_at_[n];
                cache_.resize(cache_.size() + block);
            }
        }
    }

    // Step 4, write: the text between runs and each run's result into a string of the length
    // counted, with a block of slack at its end.
    String<CharT> write(View<CharT> text, std::size_t units) const {
        String<CharT> result(units + block, CharT{});
        CharT* out = result.data();
        const CharT* p = text.data();
        const CharT* const end = p + text.size();
        const std::size_t k = symbol_.size();
        for_each_run(text, symbol_, [&](const CharT* start, std::size_t n) {
            const std::size_t before = static_cast<std::size_t>(start - p);
            if (static_cast<std::size_t>(end - p) >= block) {
                out = copy_block(out, p, before);
            } else {
                out = std::copy(p, start, out);
            }
            if (n < short_run) {
                out = copy_block(out, cache_.data() + cache_at_[n], cache_size_[n]);
            } else {
                expand(n, [&](View<CharT> piece) {
                    out = std::copy(piece.begin(), piece.end(), out);
                });
            }
            p = start + n * k;
        });
        std::copy(p, end, out);
        result.resize(units);
        return result;
    }

    Rules<CharT> rules_;
    View<CharT> symbol_;
    std::vector<std::size_t> uses_; // matches of each rule, all runs
    bool any_run_ = false;
    std::array<std::size_t, short_run> histogram_{}; // short runs of each length
    std::vector<CharT> cache_;
    std::array<std::size_t, short_run> cache_at_{};
    std::array<std::size_t, short_run> cache_size_{};
};

} // namespace

template <class CharT> std::optional<View<CharT>> run_symbol(Rules<CharT> rules) {
    const View<CharT> first = rules.front().pattern;
    if (first.empty()) {
        return std::nullopt;
    }
    const std::size_t k = Encoding<CharT>::first_character_units(first);
    if (k == 0) {
        return std::nullopt;
    }
    const View<CharT> symbol = first.substr(0, k);
    for (const RuleView<CharT>& rule : rules) {
        const View<CharT> pattern = rule.pattern;
        if (pattern.empty() || !rule.can_match || pattern.size() % k != 0) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < pattern.size(); i += k) {
            if (pattern.compare(i, k, symbol) != 0) {
                return std::nullopt;
            }
        }
        if (rule.replacement.find(symbol) != View<CharT>::npos) {
            return std::nullopt;
        }
    }
    return symbol;
}

template <class CharT>
String<CharT> apply_runs(View<CharT> text, Rules<CharT> rules, View<CharT> symbol,
                         const Bound& bound) {
    return RunPass<CharT>(rules, symbol).apply(text, bound);
}

template std::optional<std::u32string_view> run_symbol(Rules<char32_t>);
template std::optional<std::string_view> run_symbol(Rules<char>);
template std::u32string apply_runs(std::u32string_view, Rules<char32_t>, std::u32string_view,
                                   const Bound&);
template std::string apply_runs(std::string_view, Rules<char>, std::string_view, const Bound&);

} // namespace nimbra::sorvandine_engine
