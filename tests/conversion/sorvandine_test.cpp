#include "conversion/sorvandine_rules.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nimbra;
using sorvandine_rules::CustomRow;
using sorvandine_rules::CustomRows;
using sorvandine_rules::Rule;
using sorvandine_rules::RuleTable;
using sorvandine_text_convertor::apply;
using sorvandine_text_convertor::convert;
using sorvandine_text_convertor::ResultTooLong;

const std::u32string smile = U"[smile]";
const std::u32string love = U"[I love you]";
const std::u32string wow = U"[wow, bravo boss! bravo!]";

std::u32string repeat(const std::u32string& s, std::size_t times) {
    std::u32string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += s;
    }
    return out;
}

// The custom table is program-wide; every test starts and ends with the empty one.
class Explain : public testing::Test {
protected:
    void SetUp() override { sorvandine_rules::replace_custom(std::span<const CustomRow>{}); }
    void TearDown() override { sorvandine_rules::replace_custom(std::span<const CustomRow>{}); }

    // apply() on UTF-32 and apply_utf8() must agree; returns the former.
    static std::u32string both(std::u32string_view text, const RuleTable& table,
                               std::size_t limit = sorvandine_text_convertor::max_result_length) {
        std::u32string result = apply(text, table, limit);
        EXPECT_EQ(sorvandine_text_convertor::apply_utf8(utf8::encode(text), table, limit),
                  utf8::encode(result));
        return result;
    }
};

struct ConvertCase {
    std::string lang;
    std::string rule;
    std::u32string input;
    std::u32string expected;
};

// Readable case names in test listings and failure messages.
void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.lang << '/' << c.rule << ' ';
    if (c.input.size() <= 16) {
        *os << '"' << utf8::encode(c.input) << '"';
    } else {
        *os << '"' << utf8::encode(c.input.substr(0, 8)) << "...\" (" << c.input.size()
            << " characters)";
    }
}

class ExplainDefault : public Explain, public testing::WithParamInterface<ConvertCase> {};

TEST_P(ExplainDefault, Converts) {
    const ConvertCase& c = GetParam();
    EXPECT_EQ(convert(c.input, c.lang, c.rule), c.expected);
    EXPECT_EQ(sorvandine_text_convertor::convert_utf8(utf8::encode(c.input), c.lang, c.rule),
              utf8::encode(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExplainDefault,
    testing::Values(
        ConvertCase{"eng", "default", U"hi)", U"hi" + smile},
        ConvertCase{"eng", "default", U"ok))", U"ok" + love},
        ConvertCase{"eng", "default", U"a)b))c)))", U"a" + smile + U"b" + love + U"c[I want you]"},
        ConvertCase{"eng", "default", std::u32string(12, U')'), wow},
        ConvertCase{"eng", "default", std::u32string(13, U')'), wow + smile},
        ConvertCase{"eng", "default", std::u32string(24, U')'), wow + wow},
        ConvertCase{"eng", "default", std::u32string(25, U')'), wow + wow + smile},
        // long runs: the cached short runs end at 127
        ConvertCase{"eng", "default", std::u32string(127, U')'), repeat(wow, 10) + U"[so joyful]"},
        ConvertCase{"eng", "default", std::u32string(128, U')'),
                    repeat(wow, 10) + U"[smiling so hard I can't even speak]"},
        ConvertCase{"eng", "default", std::u32string(300, U')'), repeat(wow, 25)},
        ConvertCase{"eng", "default", U":) (:", U":" + smile + U" (:"},
        ConvertCase{"eng", "default", U"\U0001F600)\U0001F600))\U0001F600",
                    U"\U0001F600" + smile + U"\U0001F600" + love + U"\U0001F600"},
        ConvertCase{"ua", "default", U"дякую)))", U"дякую[хочу тебе]"},
        ConvertCase{"ua", "default", U"))))))))))))", U"[ваау, браво бос! браво!]"},
        ConvertCase{"rus", "default", U"))))))))))))", U"[ваау, браво босс ! браво !]"},
        ConvertCase{"rus", "default", U")))))", U"[ах ах ах ах ах ах _типа смех_]"},
        ConvertCase{"eng", "default", U")))))", U"[ah ah ah ah ah ah _like laugh]"}));

INSTANTIATE_TEST_SUITE_P(
    Unchanged, ExplainDefault,
    testing::Values(
        ConvertCase{"eng", "default", U"(((", U"((("},
        ConvertCase{"ua", "default", U"no smiles here", U"no smiles here"},
        ConvertCase{"rus", "default", U"", U""}, ConvertCase{"de", "default", U"hi)", U"hi)"},
        ConvertCase{"", "default", U"hi)", U"hi)"}, ConvertCase{"eng", "official", U"hi)", U"hi)"},
        ConvertCase{"eng", "", U"hi)", U"hi)"},
        // the empty custom table of the start, whatever the language
        ConvertCase{"eng", "custom", U"hi)", U"hi)"}, ConvertCase{"xx", "custom", U"abc", U"abc"}));

TEST_F(Explain, DefaultTablesAreRunsOfTwelveDownToOneWithBracketedPhrases) {
    for (const RuleTable* table :
         {&sorvandine_rules::default_ua(), &sorvandine_rules::default_rus(),
          &sorvandine_rules::default_eng()}) {
        ASSERT_EQ(table->size(), 12U);
        for (std::size_t i = 0; i < 12; ++i) {
            const Rule& rule = (*table)[i];
            EXPECT_EQ(rule.pattern, std::u32string(12 - i, U')'));
            EXPECT_EQ(rule.replacement.front(), U'[');
            EXPECT_EQ(rule.replacement.back(), U']');
            EXPECT_EQ(rule.replacement.find(U')'), std::u32string::npos);
        }
    }
}

TEST_F(Explain, BuildingTheCustomTableKeepsFirstPlaceAndLastReplacement) {
    EXPECT_EQ(sorvandine_rules::build_custom(CustomRows{}), (RuleTable{{U"", U""}}));
    EXPECT_EQ(sorvandine_rules::build_custom(
                  CustomRows{{{U"", U""}, {U"x", U"-"}, {U"", U""}, {U"", U""}, {U"", U"X"}}}),
              (RuleTable{{U"", U"X"}, {U"x", U"-"}}));
    EXPECT_EQ(sorvandine_rules::build_custom(
                  CustomRows{{{U"hi", U"yo"}, {U"hi", U"hey"}, {}, {}, {U"Hi ", U" hi"}}}),
              (RuleTable{{U"hi", U"hey"}, {U"", U""}, {U"Hi ", U" hi"}}));
}

TEST_F(Explain, CustomTableIsReplacedWholeAndReadOnEveryCall) {
    struct Case {
        CustomRows rows;
        std::u32string input;
        std::u32string expected;
    };
    const std::vector<Case> cases = {
        {CustomRows{}, U"abc", U"abc"},
        {CustomRows{{{U"a", U"b"}, {U"b", U"c"}, {}, {}, {}}}, U"abc", U"ccc"},
        {CustomRows{{{U"hi", U"yo"}, {U"hi", U"hey"}, {}, {}, {}}}, U"hi hi", U"hey hey"},
        {CustomRows{{{U"", U""}, {U"x", U"-"}, {U"", U""}, {U"", U""}, {U"", U"X"}}}, U"axb",
         U"XaX-XbX"},
        // a later row with the same from-text overwrites, blank rows included
        {CustomRows{{{U"", U"-"}, {}, {}, {}, {}}}, U"ab", U"ab"},
        {CustomRows{{{U"x", U"y"}, {}, {}, {}, {U"", U"\U0001F600"}}}, U"\U0001F600)x",
         U"\U0001F600\U0001F600\U0001F600)\U0001F600y\U0001F600"},
    };
    for (const Case& c : cases) {
        sorvandine_rules::replace_custom(c.rows);
        EXPECT_EQ(convert(c.input, "ua", "custom"), c.expected) << utf8::encode(c.input);
        EXPECT_EQ(convert(c.input, "none", "custom"), c.expected);
        EXPECT_EQ(sorvandine_text_convertor::convert_utf8(utf8::encode(c.input), "eng", "custom"),
                  utf8::encode(c.expected));
    }
}

struct ApplyCase {
    const char* name;
    RuleTable table;
    std::u32string input;
    std::u32string expected;
};

void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ExplainApply : public Explain, public testing::WithParamInterface<ApplyCase> {};

TEST_P(ExplainApply, AppliesRulesInOrder) {
    const ApplyCase& c = GetParam();
    EXPECT_EQ(both(c.input, c.table), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainApply,
    testing::Values(
        ApplyCase{"chain", {{U"a", U"b"}, {U"b", U"c"}}, U"abc", U"ccc"},
        ApplyCase{"no_overlap", {{U"aa", U"b"}}, U"aaaaa", U"bba"},
        ApplyCase{"inserted_text_not_searched_again", {{U"a", U"aa"}}, U"aXa", U"aaXaa"},
        ApplyCase{
            "earlier_rule_output_searched_by_later", {{U"x", U"ab"}, {U"ba", U"!"}}, U"xx", U"a!b"},
        // leftmost match first, where a naive restart after a partial match goes wrong
        ApplyCase{"partial_match_restart", {{U"aab", U"X"}}, U"aaab aabaab aaaab", U"aX XX aaX"},
        ApplyCase{"border_of_pattern", {{U"abab", U"X"}}, U"abababab ababab", U"XX Xab"},
        // after the mismatch at "aabaaa|b" the match goes on from the border "aa", not from 0
        ApplyCase{"border_of_border", {{U"aabaaaa", U"X"}}, U"aabaaabaaaa", U"aabaX"},
        ApplyCase{"pattern_longer_than_text", {{U"abc", U"X"}}, U"ab", U"ab"},
        ApplyCase{"replacement_empty", {{U"ab", U""}}, U"cabcab", U"cc"},
        ApplyCase{"empty_pattern", {{U"", U"-"}}, U"ab", U"-a-b-"},
        ApplyCase{"empty_pattern_on_empty_text", {{U"", U"XY"}}, U"", U"XY"},
        ApplyCase{"empty_pattern_around_emoji",
                  {{U"", U"."}, {U")", U"!"}},
                  U"\U0001F600)",
                  U".\U0001F600.!."},
        ApplyCase{
            "empty_pattern_then_rule_on_inserts", {{U"", U"a"}, {U"aa", U"b"}}, U"ax", U"baxa"},
        ApplyCase{"emoji_pattern",
                  {{U"\U0001F600\U0001F600", U"<2>"}},
                  U"\U0001F600\U0001F600\U0001F600",
                  U"<2>\U0001F600"},
        // run-shaped tables, including odd orders, leftover characters and repeats
        ApplyCase{"runs_short_first", {{U")", U"1"}, {U"))", U"2"}}, U")))", U"111"},
        ApplyCase{"runs_leftover", {{U")))", U"3"}}, U")) ))))) )", U")) 3)) )"},
        ApplyCase{"runs_empty_replacement", {{U"))", U""}, {U")", U"1"}}, U"a)))b", U"a1b"},
        ApplyCase{"runs_of_emoji",
                  {{U"\U0001F600\U0001F600", U"[2]"}, {U"\U0001F600", U"[1]"}},
                  U"\U0001F600\U0001F600\U0001F600x\U0001F600",
                  U"[2][1]x[1]"},
        ApplyCase{"runs_replacement_holds_symbol", {{U"))", U")"}, {U")", U"1"}}, U"))))", U"11"}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

// ---- the bound on runaway rules -------------------------------------------------------------

TEST_F(Explain, EmptyPatternResultMayReachTheLimitButNotPassIt) {
    const RuleTable table{{U"", U"xy"}};
    const std::u32string text(10, U'a'); // 10 + 11 * 2 = 32 characters
    EXPECT_EQ(both(text, table, 32).size(), 32U);
    EXPECT_THROW(both(text, table, 31), ResultTooLong);
}

TEST_F(Explain, GrowingRuleMayReachTheLimitButNotPassIt) {
    for (const RuleTable& table : {RuleTable{{U"ab", U"abcd"}}, RuleTable{{U")", U"[:]"}}}) {
        const std::u32string text = table[0].pattern + U"-" + table[0].pattern;
        const std::size_t size = 2 * table[0].replacement.size() + 1;
        EXPECT_EQ(both(text, table, size).size(), size);
        EXPECT_THROW(both(text, table, size - 1), ResultTooLong);
    }
}

TEST_F(Explain, TextLongerThanLimitAfterAnyRuleThrows) {
    // The first rule passes the limit and the second brings the text back under it: still too
    // long, in the general way and in the single pass for run-shaped tables alike.
    struct Case {
        RuleTable table;
        std::u32string text;
        std::size_t longest; // length after the first rule
    };
    for (const Case& c : {Case{{{U"a", U"xxxx"}, {U"xx", U""}}, U"aa", 8},
                          Case{{{U"))", U"abc"}, {U")", U""}}, U")))", 4}}) {
        EXPECT_THROW(both(c.text, c.table, c.longest - 1), ResultTooLong);
        EXPECT_NO_THROW(both(c.text, c.table, c.longest));
    }
}

// The cause a too-long text is blamed on, from apply() and apply_utf8() alike.
ResultTooLong::Cause cause_of(std::u32string_view text, const RuleTable& table, std::size_t limit) {
    std::optional<ResultTooLong::Cause> cause;
    try {
        (void)apply(text, table, limit);
        ADD_FAILURE() << "apply did not throw";
    } catch (const ResultTooLong& e) {
        EXPECT_EQ(e.limit(), limit);
        cause = e.cause();
    }
    try {
        (void)sorvandine_text_convertor::apply_utf8(utf8::encode(text), table, limit);
        ADD_FAILURE() << "apply_utf8 did not throw";
    } catch (const ResultTooLong& e) {
        EXPECT_EQ(e.cause(), cause);
    }
    return cause.value_or(ResultTooLong::Cause::rules);
}

TEST_F(Explain, TooLongTellsTheTextFromWhatTheRulesMakeOfIt) {
    using Cause = ResultTooLong::Cause;
    struct Case {
        const char* name;
        RuleTable table;
        std::u32string text;
        std::size_t limit;
        Cause cause;
    };
    const std::u32string cyrillic = U"\u043f\u0440\u0438\u0432\u0456\u0442"; // 6 characters
    for (const Case& c : {
             // the text itself is over the limit, whatever the rules do to it
             Case{"no_match", {{U"z", U""}}, U"abcdef", 5, Cause::text},
             Case{"growing", {{U"a", U"xyz"}}, U"abcdef", 5, Cause::text},
             Case{"empty_pattern", {{U"", U"-"}}, U"abcdef", 5, Cause::text},
             Case{"runs", {{U"))", U"[2]"}, {U")", U"[1]"}}, U"ab))))", 5, Cause::text},
             Case{"shrinking_not_enough", {{U"a", U""}}, U"abcdefg", 5, Cause::text},
             // refused as it is given, before rules that would bring it within the limit
             Case{"shrinking_enough", {{U"abc", U""}}, U"abcdef", 5, Cause::text},
             Case{"runs_shrinking_enough", {{U")", U""}}, U"abc)))", 3, Cause::text},
             Case{"cyrillic", {{U"z", U""}}, cyrillic, 5, Cause::text},
             // the text fits and the rules make it too long
             Case{"rules_grow", {{U"a", U"xyz"}}, U"abcd", 5, Cause::rules},
             Case{"rules_empty_pattern", {{U"", U"-"}}, U"abc", 5, Cause::rules},
             Case{"rules_runs", {{U"))", U"[2]"}, {U")", U"[1]"}}, U"a)))", 5, Cause::rules},
             Case{"rules_then_shrink", {{U"a", U"xxxx"}, {U"xx", U""}}, U"aa", 7, Cause::rules},
             Case{"rules_cyrillic", {{U"\u0456", U"ii"}}, cyrillic, 6, Cause::rules},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cause_of(c.text, c.table, c.limit), c.cause);
    }
    // A text at the limit is not too long, and the message names the cause.
    EXPECT_EQ(both(U"abcde", {{U"z", U""}}, 5), U"abcde");
    EXPECT_NE(std::string(ResultTooLong(5, Cause::text).what()),
              std::string(ResultTooLong(5, Cause::rules).what()));
    EXPECT_EQ(ResultTooLong(5).cause(), Cause::rules);
}

TEST_F(Explain, EmptyTableStillChecksTheTextsOwnLength) {
    EXPECT_EQ(cause_of(U"abcdef", {}, 5), ResultTooLong::Cause::text);
    EXPECT_EQ(both(U"abcde", {}, 5), U"abcde");
    EXPECT_EQ(both(U"", {}, 0), U"");
    // The custom table is empty until rules are saved; unknown codes change nothing either.
    for (const auto& [lang, rule] :
         {std::pair{"ua", "custom"}, std::pair{"ua", "other"}, std::pair{"xx", "default"}}) {
        SCOPED_TRACE(std::string(lang) + "/" + rule);
        EXPECT_EQ(convert(U"abcde", lang, rule, 5), U"abcde");
        try {
            (void)convert(U"abcdef", lang, rule, 5);
            ADD_FAILURE() << "no exception";
        } catch (const ResultTooLong& e) {
            EXPECT_EQ(e.cause(), ResultTooLong::Cause::text);
        }
        EXPECT_THROW((void)sorvandine_text_convertor::convert_utf8("abcdef", lang, rule, 5),
                     ResultTooLong);
        EXPECT_EQ(sorvandine_text_convertor::convert_utf8("\u0456\u0456", lang, rule, 2),
                  "\u0456\u0456");
    }
}

TEST_F(Explain, FiveRunawayCustomRulesStopAtTheDefaultLimit) {
    // Each rule multiplies the length; after the fourth the text has some 4.4 million
    // characters and the fifth would make it over a billion.
    sorvandine_rules::replace_custom(CustomRows{{{U"", U"ab"},
                                                 {U"a", std::u32string(16, U'b')},
                                                 {U"b", std::u32string(16, U'c')},
                                                 {U"c", std::u32string(16, U'd')},
                                                 {U"d", std::u32string(256, U'e')}}});
    try {
        (void)convert(std::u32string(1000, U'z'), "ua", "custom");
        FAIL() << "no exception";
    } catch (const ResultTooLong& e) {
        EXPECT_EQ(e.limit(), sorvandine_text_convertor::max_result_length);
        EXPECT_EQ(e.cause(), ResultTooLong::Cause::rules);
    }
}

} // namespace
