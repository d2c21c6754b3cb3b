// The engines over a text in pieces against the whole-text engines: same bytes out, whatever the
// cuts.

#include "conversion/sorvandine_rules.h"
#include "conversion/sorvandine_stream.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"
#include "conversion/varnolite_stream.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace nimbra;
using sorvandine_rules::Rule;
using sorvandine_rules::RuleTable;
using sorvandine_stream::RuleStream;

// The result of the text cut at `cuts` (increasing byte offsets), with tiny hand-on pieces.
std::string streamed(const RuleTable& table, std::string_view text,
                     const std::vector<std::size_t>& cuts, std::size_t hand_on) {
    std::string out;
    RuleStream stream(table, [&](std::string_view piece) { out.append(piece); }, {hand_on});
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        stream.write(text.substr(at, cut - at));
        at = cut;
    }
    stream.write(text.substr(at));
    stream.finish();
    return out;
}

std::u32string u32(std::string_view text) {
    return utf8::decode(text);
}

RuleTable table(std::initializer_list<std::pair<const char*, const char*>> rules) {
    RuleTable t;
    for (const auto& [from, to] : rules) {
        t.push_back({u32(from), u32(to)});
    }
    return t;
}

// Tables that reach the edge cases: runs (the single-pass way, with a character of one and of
// several bytes), patterns that overlap themselves, chains where a replacement makes the next
// rule's pattern, and the empty pattern first, in the middle and last.
std::vector<RuleTable> tables() {
    return {
        sorvandine_rules::default_ua(),
        sorvandine_rules::default_eng(),
        table({{"😀😀😀", "[x]"}, {"😀", "y"}}),
        table({{"aba", "<"}, {"aa", ">"}, {"ab", "ba"}}),
        table({{"a", "b"}, {"b", "c"}, {"cc", "ab"}}),
        table({{"", "|"}, {"|a|", "я"}, {"я|я", ")"}}),
        table({{"ab", "x"}, {"", "яb"}, {"bx", ""}, {")", "))"}, {"я", ""}}),
        table({{"\n", " "}, {") ", ""}, {"", ""}}),
        table({{"a)", "a"}, {"))", ")"}, {"", "😀"}}),
    };
}

TEST(RuleStreamTest, EveryCutOfShortTextsGivesTheWholeResult) {
    const std::vector<std::string> texts = {
        "",
        ")",
        "a)))))))))))))b",
        "abaabab aab",
        "я😀😀😀😀|a|я\n)) a",
        "ab)) ))a\n)",
        ")))))))))))))))))))))))))",
    };
    for (const RuleTable& t : tables()) {
        for (const std::string& text : texts) {
            const std::string expected = sorvandine_text_convertor::apply_utf8(text, t);
            EXPECT_EQ(streamed(t, text, {}, 1 << 16), expected) << text;
            for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                for (const std::size_t hand_on : {1, 5}) {
                    ASSERT_EQ(streamed(t, text, {cut}, hand_on), expected)
                        << text << " cut at " << cut << ", hand on " << hand_on;
                }
            }
            std::vector<std::size_t> every_byte;
            for (std::size_t i = 1; i < text.size(); ++i) {
                every_byte.push_back(i);
            }
            ASSERT_EQ(streamed(t, text, every_byte, 3), expected) << text;
        }
    }
}

TEST(RuleStreamTest, RandomTextsInRandomPiecesGiveTheWholeResult) {
    const std::vector<std::string> alphabet = {")", ")", ")", "a", "b", "я", "😀", "|", " ", "\n"};
    std::mt19937 rng(20250601);
    const std::vector<RuleTable> all = tables();
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 300)(rng);
        for (int i = 0; i < length; ++i) {
            text += alphabet[rng() % alphabet.size()];
        }
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0;;) {
            at += std::uniform_int_distribution<std::size_t>(0, 9)(rng);
            if (at >= text.size()) {
                break;
            }
            cuts.push_back(at);
        }
        const RuleTable& t = all[static_cast<std::size_t>(round) % all.size()];
        const std::size_t hand_on = std::uniform_int_distribution<std::size_t>(1, 40)(rng);
        ASSERT_EQ(streamed(t, text, cuts, hand_on), sorvandine_text_convertor::apply_utf8(text, t))
            << "round " << round << ": " << text;
    }
}

TEST(RuleStreamTest, OutputComesAsSoonAsTheTextSettlesIt) {
    std::string out;
    RuleStream stream(sorvandine_rules::default_eng(),
                      [&](std::string_view piece) { out.append(piece); });
    stream.write("ok)\n");
    EXPECT_EQ(out, "ok[smile]\n");
    stream.write("more))"); // the run may go on
    EXPECT_EQ(out, "ok[smile]\nmore");
    stream.write(")\n");
    EXPECT_EQ(out, "ok[smile]\nmore[I want you]\n");

    out.clear();
    RuleStream custom(table({{"", "|"}, {"ab", "X"}}),
                      [&](std::string_view piece) { out.append(piece); });
    custom.write("a");
    EXPECT_EQ(out, "|"); // the "a" waits, as far as the second rule can tell it may begin "ab"
    custom.finish();
    EXPECT_EQ(out, "|a|");
}

TEST(RuleStreamTest, RunawayRulesStopButLongTextsPass) {
    const RuleTable runaway = table({{"", "ab"},
                                     {"a", "bbbbbbbbbbbbbbbb"},
                                     {"b", "cccccccccccccccc"},
                                     {"c", "dddddddddddddddd"},
                                     {"d", std::string(256, 'e').c_str()}});
    std::uint64_t got = 0;
    RuleStream stream(runaway, [&](std::string_view piece) { got += piece.size(); });
    EXPECT_THROW(
        {
            stream.write(std::string(1000, 'z'));
            stream.finish();
        },
        sorvandine_stream::GrowthTooLarge);
    EXPECT_LE(got, sorvandine_stream::growth_allowance + 1000 * sorvandine_stream::growth_factor);

    // Each byte becomes a few: never near the bound, however long the text.
    const RuleTable doubling = table({{"", "яя"}, {"я", "ab"}});
    std::uint64_t out = 0;
    RuleStream long_text(doubling, [&](std::string_view piece) { out += piece.size(); });
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) {
        long_text.write(block);
    }
    long_text.finish();
    EXPECT_EQ(out, 8 * block.size() * 5 + 4);
}

TEST(LayoutMapperTest, MapsAsTheWholeTextEngineDoes) {
    // Every character of one and two bytes, the "№" key, emoji, and bytes that form nothing.
    std::string text;
    for (char32_t c = 1; c < 0x800; ++c) {
        text += utf8::encode(std::u32string(1, c));
    }
    text += "№ 😀 ₴ \xFF\xD0 end\xE2\x82";
    for (const std::string_view mode :
         {varnolite_convertor::english_to_ukrainian, varnolite_convertor::ukrainian_to_english,
          std::string_view("x")}) {
        varnolite_stream::LayoutMapper mapper(mode);
        EXPECT_EQ(mapper.map(text), varnolite_convertor::get_text_utf8(text, mode)) << mode;
        EXPECT_EQ(mapper.map("Ghbdsn? Руддщ"),
                  varnolite_convertor::get_text_utf8("Ghbdsn? Руддщ", mode));
        EXPECT_EQ(mapper.map(""), "");
    }
}

// The pair loop takes eight bytes a step, then pairs, then an odd last byte: every length and
// start around those steps, with characters of two, three and four bytes and bytes that form
// nothing on either side of a step's edge. With ASCII keys only every byte maps alone, so the
// text cut in two anywhere, inside a character too, maps to the same bytes; with other tables a
// character cut in two is bytes that form nothing, so the filter cuts between characters.
TEST(LayoutMapperTest, EveryLengthAndCutGivesTheWholeResult) {
    const std::string base = "ghbdsn, ghbdsn?Руддщ #1 😀₴Ї\xD0 q\xFFw[];'<>№ ok";
    for (const std::string_view mode :
         {varnolite_convertor::english_to_ukrainian, varnolite_convertor::ukrainian_to_english}) {
        const bool bytes_alone = mode == varnolite_convertor::english_to_ukrainian;
        varnolite_stream::LayoutMapper mapper(mode);
        for (std::size_t start = 0; start < 10; ++start) {
            for (std::size_t end = start; end <= base.size(); ++end) {
                const std::string_view text = std::string_view(base).substr(start, end - start);
                const std::string whole = varnolite_convertor::get_text_utf8(text, mode);
                ASSERT_EQ(mapper.map(text), whole) << mode << " " << start << " " << end;
                if (!bytes_alone) {
                    continue;
                }
                for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                    std::string pieces(mapper.map(text.substr(0, cut)));
                    pieces += mapper.map(text.substr(cut));
                    ASSERT_EQ(pieces, whole) << start << " " << end << " cut " << cut;
                }
            }
        }
    }
}

} // namespace
