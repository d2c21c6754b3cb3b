#include "conversion/sorvandine_stream.h"

#include "conversion/engine_text.h"
#include "conversion/searcher.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "conversion/utf8_rule_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::sorvandine_stream {

using sorvandine_rules::Rule;
using sorvandine_rules::RuleTable;
using Searcher = search::Searcher<char>;
using Encoding = sorvandine_engine::Encoding<char>;

GrowthTooLarge::GrowthTooLarge()
    : std::length_error("the rules would make the text longer than " +
                        std::to_string(growth_allowance) + " bytes plus " +
                        std::to_string(growth_factor) + " bytes for each byte read") {}

// Counts what every rule has written against the bound, and takes the text in whole characters.
class RuleStream::Impl {
public:
    explicit Impl(Sink sink) : sink_(std::move(sink)) {}
    virtual ~Impl() = default;

    void write(std::string_view bytes) {
        input_ += bytes.size();
        if (!carry_.empty()) {
            const std::size_t need =
                utf8::lead_length(static_cast<unsigned char>(carry_[0])) - carry_.size();
            const std::size_t take = std::min(need, bytes.size());
            carry_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (take < need) {
                return;
            }
            take_text(carry_);
            carry_.clear();
        }
        const std::size_t whole = utf8::whole_prefix(bytes);
        carry_.assign(bytes.substr(whole));
        take_text(bytes.substr(0, whole));
        hand_on_all();
    }

    void finish() {
        if (!carry_.empty()) {
            take_text(carry_); // text that was not well-formed after all: passed on as it is
            carry_.clear();
        }
        end_text();
    }

protected:
    // The next whole characters of the text.
    virtual void take_text(std::string_view text) = 0;
    // Everything settled so far goes on to the sink.
    virtual void hand_on_all() = 0;
    virtual void end_text() = 0;

    // `total` counts the bytes one rule has written; it may not pass the bound.
    void account(std::uint64_t& total, std::size_t bytes) const {
        total += bytes;
        if (total > growth_allowance + growth_factor * input_) {
            throw GrowthTooLarge();
        }
    }

    void to_sink(std::string_view bytes) const {
        if (!bytes.empty()) {
            sink_(bytes);
        }
    }

private:
    Sink sink_;
    std::uint64_t input_ = 0; // bytes given to write()
    std::string carry_;       // the first bytes of a character cut by the end of a write()
};

namespace {

// ---- any table: one stage per rule -----------------------------------------------------------
//
// Each rule runs as its own stage over the text the stage before hands it, and finds the same
// matches as over the whole text: a match lies wholly inside what has arrived, so a stage acts on
// every match it can see, and keeps back only the end of the text that may still begin one (no
// more than the pattern's length less one byte). The empty pattern needs no lookahead at all:
// its replacement goes before every character as the character arrives, and once more at the
// end. Every stage hands its output on in pieces of bounded size, so a rule that makes the text
// much longer does not make the memory grow with it.
class StageChain final : public RuleStream::Impl {
public:
    StageChain(const RuleTable& table, Sink sink, Tuning tuning)
        : Impl(std::move(sink)), hand_on_(std::max<std::size_t>(tuning.hand_on, 1)) {
        stages_.reserve(table.size());
        for (const Rule& rule : table) {
            Stage stage;
            stage.searcher = Searcher(utf8::encode(rule.pattern));
            stage.replacement = utf8::encode(rule.replacement);
            stage.kind =
                !rule.can_match_utf8() || (rule.pattern.empty() && rule.replacement.empty())
                    ? Kind::unchanged
                : rule.pattern.empty() ? Kind::insert
                                       : Kind::replace;
            stages_.push_back(std::move(stage));
        }
    }

private:
    enum class Kind { unchanged, insert, replace };

    struct Stage {
        Kind kind = Kind::unchanged;
        Searcher searcher{std::string_view()};
        std::string replacement;
        std::string held;          // the end of the text that may begin a match
        std::string work;          // held text joined with the next piece
        std::string out;           // output not handed on yet
        std::uint64_t written = 0; // bytes of output in all
    };

    void take_text(std::string_view text) override { feed(0, text); }

    void hand_on_all() override {
        for (std::size_t i = 0; i < stages_.size(); ++i) {
            hand_on(i);
        }
    }

    void end_text() override {
        for (std::size_t i = 0; i < stages_.size(); ++i) {
            Stage& stage = stages_[i];
            if (stage.kind == Kind::replace) {
                emit(i, stage.held);
                stage.held.clear();
            } else if (stage.kind == Kind::insert) {
                emit(i, stage.replacement);
            }
            hand_on(i);
        }
    }

    // Gives `text` to stage i, or to the sink after the last stage.
    void feed(std::size_t i, std::string_view text) {
        if (i == stages_.size()) {
            to_sink(text);
            return;
        }
        switch (stages_[i].kind) {
        case Kind::unchanged:
            feed(i + 1, text);
            return;
        case Kind::insert:
            insert_everywhere(i, text);
            return;
        case Kind::replace:
            replace_matches(i, text);
            return;
        }
    }

    void emit(std::size_t i, std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        Stage& stage = stages_[i];
        stage.out.append(bytes);
        account(stage.written, bytes.size());
        if (stage.out.size() >= hand_on_) {
            hand_on(i);
        }
    }

    void hand_on(std::size_t i) {
        Stage& stage = stages_[i];
        if (!stage.out.empty()) {
            feed(i + 1, stage.out);
            stage.out.clear();
        }
    }

    void replace_matches(std::size_t i, std::string_view piece) {
        Stage& stage = stages_[i];
        std::string_view text = piece;
        if (!stage.held.empty()) {
            stage.work.assign(stage.held);
            stage.work.append(piece);
            stage.held.clear();
            text = stage.work;
        }
        const char* const end = text.data() + text.size();
        const char* done = text.data();
        std::size_t matched = 0;
        for (const char* hit; (hit = stage.searcher.find(done, end, matched)) != end;) {
            emit(i, {done, hit});
            emit(i, stage.replacement);
            done = hit + stage.searcher.size();
        }
        emit(i, {done, end - matched});
        stage.held.assign(end - matched, end);
    }

    void insert_everywhere(std::size_t i, std::string_view text) {
        Stage& stage = stages_[i];
        const std::string_view r = stage.replacement;
        // Slices small enough that one slice's output stays near the hand-on size.
        const std::size_t slice = std::max<std::size_t>(1, hand_on_ / (r.size() + 1));
        for (std::size_t at = 0; at < text.size(); at += slice) {
            const std::string_view part = text.substr(at, slice);
            const std::size_t characters = utf8::count_code_points(part);
            const std::size_t before = stage.out.size();
            stage.out.resize(before + part.size() + characters * r.size());
            char* out = stage.out.data() + before;
            for (const char byte : part) {
                if (Encoding::starts_character(byte)) {
                    out = std::copy(r.begin(), r.end(), out);
                }
                *out++ = byte;
            }
            account(stage.written, stage.out.size() - before);
            if (stage.out.size() >= hand_on_) {
                hand_on(i);
            }
        }
    }

    std::size_t hand_on_;
    std::vector<Stage> stages_;
};

// ---- tables of runs: the whole-text engine piece by piece ----------------------------------
//
// When every pattern is a run of one character c and no replacement holds c (the built-in
// tables are such), the rules act on each maximal run of c on its own, so a text cut anywhere
// but inside a run gives, piece by piece, the result of the whole. The whole-text engine does
// each piece in its single pass; only the run of c that ends a piece is kept back, as a count,
// and written out once it has ended: for each rule in order, count / length copies of the
// replacement (the count then being count % length), then the c's left over.
class RunChain final : public RuleStream::Impl {
public:
    // What a table of runs is run with.
    struct Plan {
        std::string symbol;     // the character every pattern repeats, as UTF-8
        std::size_t growth = 1; // the most UTF-8 bytes a rule makes of one byte
    };

    // The plan for `table`, or none when the table is not made of runs (or a replacement can make
    // the text much longer per byte: those go by stages, whose memory stays bounded however much
    // a rule adds).
    static std::optional<Plan> plan(const RuleTable& table) {
        if (table.empty() || table.front().pattern.empty()) {
            return std::nullopt;
        }
        const char32_t c = table.front().pattern.front();
        if (!utf8::is_scalar(c)) {
            return std::nullopt;
        }
        for (const Rule& rule : table) {
            if (rule.pattern.empty() || rule.pattern.find_first_not_of(c) != std::u32string::npos ||
                rule.replacement.find(c) != std::u32string::npos) {
                return std::nullopt;
            }
        }
        const std::size_t growth = growth_per_byte(table);
        if (growth > max_growth_per_byte) {
            return std::nullopt;
        }
        return Plan{utf8::encode(std::u32string_view(&c, 1)), growth};
    }

    RunChain(const RuleTable& table, Plan plan, Sink sink, Tuning tuning)
        : Impl(std::move(sink)), table_(table), symbol_(std::move(plan.symbol)),
          hand_on_(std::max<std::size_t>(tuning.hand_on, 1)),
          piece_(std::max<std::size_t>(4, engine_output / plan.growth)) {}

private:
    // One engine call writes at most about this many bytes: its pieces are cut to fit.
    static constexpr std::size_t engine_output = std::size_t{8} << 20;
    static constexpr std::size_t max_growth_per_byte = 1024;

    static std::size_t growth_per_byte(const RuleTable& table) {
        std::size_t growth = 1;
        for (const Rule& rule : table) {
            const std::size_t from = utf8::encode(rule.pattern).size();
            const std::size_t to = utf8::encode(rule.replacement).size();
            growth = std::max(growth, (to + from - 1) / from);
        }
        return growth;
    }

    void take_text(std::string_view text) override {
        while (!text.empty()) {
            const std::size_t cut = utf8::boundary_before(text, piece_);
            take_piece(text.substr(0, cut));
            text.remove_prefix(cut);
        }
    }

    void hand_on_all() override {
        to_sink(out_);
        out_.clear();
    }

    void end_text() override {
        write_run(held_);
        held_ = 0;
        hand_on_all();
    }

    std::size_t leading_run(std::string_view text) const noexcept {
        std::size_t n = 0;
        while (text.substr(n * symbol_.size(), symbol_.size()) == symbol_) {
            ++n;
        }
        return n;
    }

    std::size_t trailing_run(std::string_view text) const noexcept {
        std::size_t n = 0;
        while (text.size() >= (n + 1) * symbol_.size() &&
               text.substr(text.size() - (n + 1) * symbol_.size(), symbol_.size()) == symbol_) {
            ++n;
        }
        return n;
    }

    void take_piece(std::string_view text) {
        if (held_ > 0) {
            const std::size_t lead = leading_run(text);
            held_ += lead;
            text.remove_prefix(lead * symbol_.size());
            if (text.empty()) {
                return;
            }
            write_run(held_);
            held_ = 0;
        }
        held_ = trailing_run(text);
        const std::string_view body = text.substr(0, text.size() - held_ * symbol_.size());
        if (!body.empty()) {
            emit(sorvandine_text_convertor::apply_utf8(body, table_));
        }
    }

    void write_run(std::uint64_t n) {
        for (const auto& rule : table_.rules()) {
            for (std::uint64_t copies = n / rule.pattern_chars; copies > 0; --copies) {
                emit(rule.replacement);
            }
            n %= rule.pattern_chars;
        }
        for (; n > 0; --n) {
            emit(symbol_);
        }
    }

    void emit(std::string_view bytes) {
        account(written_, bytes.size());
        if (out_.empty() && bytes.size() >= hand_on_) {
            to_sink(bytes);
            return;
        }
        out_.append(bytes);
        if (out_.size() >= hand_on_) {
            hand_on_all();
        }
    }

    sorvandine_text_convertor::Utf8RuleTable table_; // encoded once for all pieces
    std::string symbol_;
    std::size_t hand_on_;
    std::size_t piece_;
    std::uint64_t held_ = 0; // copies of the symbol that end the text so far
    std::string out_;
    std::uint64_t written_ = 0;
};

} // namespace

RuleStream::RuleStream(const RuleTable& table, Sink sink, Tuning tuning) {
    if (std::optional<RunChain::Plan> plan = RunChain::plan(table)) {
        impl_ = std::make_unique<RunChain>(table, std::move(*plan), std::move(sink), tuning);
    } else {
        impl_ = std::make_unique<StageChain>(table, std::move(sink), tuning);
    }
}

RuleStream::~RuleStream() = default;

void RuleStream::write(std::string_view bytes) {
    impl_->write(bytes);
}

void RuleStream::finish() {
    impl_->finish();
}

} // namespace nimbra::sorvandine_stream
