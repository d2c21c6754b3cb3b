#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"
#include "conversion/varnolite_rules.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using namespace nimbra;
using varnolite_convertor::get_text;
using varnolite_rules::logic;
using varnolite_rules::logic_eng;

struct LayoutCase {
    std::string mode;
    std::u32string input;
    std::u32string expected;
};

// Readable case names in test listings and failure messages.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " \"" << utf8::encode(c.input) << '"';
}

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, MapsKeyForKey) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(get_text(c.input, c.mode), c.expected);
    // The UTF-8 walk gives the same text.
    EXPECT_EQ(varnolite_convertor::get_text_utf8(utf8::encode(c.input), c.mode),
              utf8::encode(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    EnglishToUkrainian, Layout,
    testing::Values(LayoutCase{"0", U"ghbdsn", U"привіт"}, LayoutCase{"0", U"ljhjuf", U"дорога"},
                    // "?" is Shift+"/" (a comma), "," is the "б" key, "!" has no entry
                    LayoutCase{"0", U"Ghbdsn? cdsn!", U"Привіт, світ!"},
                    LayoutCase{"0", U"Ghbdsn, cdsn!", U"Привітб світ!"},
                    // shifted forms of the punctuation-key letters are not keys
                    LayoutCase{"0", U"{}<>:\"0123456789", U"{}<>:\"0123456789"},
                    LayoutCase{"0", U"/?@#$^&", U".,\"№;:?"}, LayoutCase{"0", U"[];',.", U"хїжєбю"},
                    LayoutCase{"0", U"QWERTYUIOPASDFGHJKLZXCVBNM", U"ЙЦУКЕНГШЩЗФІВАПРОЛДЯЧСМИТЬ"},
                    LayoutCase{"0", U"line one\n\tline 2 \r\n", U"дшту щту\n\tдшту 2 \r\n"},
                    LayoutCase{"0", U"", U""}));

INSTANTIATE_TEST_SUITE_P(
    UkrainianToEnglish, Layout,
    testing::Values(
        LayoutCase{"1", U"руддщ", U"hello"}, LayoutCase{"1", U"Руддщ цщкдв", U"Hello world"},
        // each character is mapped once, although the result is again a key
        LayoutCase{"1", U"б", U","}, LayoutCase{"1", U"ю", U"."}, LayoutCase{"1", U"ж", U";"},
        LayoutCase{"1", U",", U"?"}, LayoutCase{"1", U".", U"/"}, LayoutCase{"1", U"?", U"&"},
        LayoutCase{"1", U"бю,.", U",.?/"}, LayoutCase{"1", U"№1", U"#1"},
        LayoutCase{"1", U"Привіт, світ!", U"Ghbdsn? cdsn!"}, LayoutCase{"1", U"Бґ", U"Бґ"},
        // characters past the dense range (emoji, "№"'s neighbours) pass or map alone
        LayoutCase{"1", U"\U0001F600№\u2115\u2117", U"\U0001F600#\u2115\u2117"},
        LayoutCase{"1", U"", U""}));

INSTANTIATE_TEST_SUITE_P(UnknownDirection, Layout,
                         testing::Values(LayoutCase{"2", U"ghbdsn руддщ", U"ghbdsn руддщ"},
                                         LayoutCase{"", U"ghbdsn", U"ghbdsn"},
                                         LayoutCase{"01", U"ghbdsn", U"ghbdsn"},
                                         LayoutCase{"0 ", U"руддщ", U"руддщ"}));

TEST(LayoutTables, ReverseIsEveryRowReadRightToLeftInOrder) {
    ASSERT_EQ(logic.size(), 65U);
    ASSERT_EQ(logic_eng.size(), 65U);
    std::set<char32_t> keys;
    std::set<char32_t> values;
    for (std::size_t i = 0; i < logic.size(); ++i) {
        EXPECT_EQ(logic_eng[i].first, logic[i].second) << i;
        EXPECT_EQ(logic_eng[i].second, logic[i].first) << i;
        keys.insert(logic[i].first);
        values.insert(logic[i].second);
    }
    EXPECT_EQ(keys.size(), 65U);
    EXPECT_EQ(values.size(), 65U);
    EXPECT_EQ(logic.front(), (varnolite_rules::KeyPair{U'q', U'й'}));
    EXPECT_EQ(logic.back(), (varnolite_rules::KeyPair{U'&', U'?'}));
}

TEST(LayoutProperties, KeysOfLogicComeBackAfterBothDirections) {
    std::u32string keys;
    for (const auto& [key, value] : logic) {
        keys += key;
    }
    keys += keys; // each key also after every other
    EXPECT_EQ(get_text(get_text(keys, "0"), "1"), keys);
}

TEST(LayoutProperties, LengthIsKeptForEveryCodePoint) {
    std::u32string all;
    for (char32_t c = 0; c < 0x3000; ++c) {
        all += c;
    }
    all += U"\U0001F600\U0010FFFF";
    for (const char* mode : {"0", "1"}) {
        const std::u32string converted = get_text(all, mode);
        ASSERT_EQ(converted.size(), all.size()) << mode;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            changed += converted[i] != all[i] ? 1 : 0;
        }
        EXPECT_EQ(changed, 65U) << mode; // exactly the keys, each once
        EXPECT_EQ(varnolite_convertor::get_text_utf8(utf8::encode(all), mode),
                  utf8::encode(converted));
    }
}

} // namespace

namespace {

TEST(LayoutUtf8, CopiesBytesThatFormNoCharacter) {
    EXPECT_EQ(nimbra::varnolite_convertor::get_text_utf8("g\xFFh\xD0", "0"),
              "\xD0\xBF\xFF\xD1\x80\xD0");
}

} // namespace

namespace {

using nimbra::varnolite_convertor::detect_direction;
using nimbra::varnolite_convertor::detect_direction_utf8;

struct DetectCase {
    std::u32string input;
    std::string_view direction; // "0", "1" or "" (left as it is)
    std::u32string repaired;
};

void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << '"' << nimbra::utf8::encode(c.input) << '"';
}

class Detect : public testing::TestWithParam<DetectCase> {};

TEST_P(Detect, ChoosesTheDirectionFromTheLetters) {
    const DetectCase& c = GetParam();
    EXPECT_EQ(detect_direction(c.input), c.direction);
    EXPECT_EQ(detect_direction_utf8(nimbra::utf8::encode(c.input)), c.direction);
    EXPECT_EQ(get_text(c.input, detect_direction(c.input)), c.repaired);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Detect,
    testing::Values(
        DetectCase{U"Ghbdsn? cdsn!", "0", U"Привіт, світ!"},
        DetectCase{U"Руддщ цщкдв", "1", U"Hello world"},
        DetectCase{U"GHBDSN", "0", U"ПРИВІТ"}, // capitals count as letters
        // mostly Latin with a Cyrillic word: the Latin letters win, the Cyrillic word stays
        DetectCase{U"ghbdsn lheu? Сергію", "0", U"привіт друг, Сергію"},
        // mostly Cyrillic with one Latin word
        DetectCase{U"Ш дщму Qt", "1", U"I love Qt"},
        // a tie and texts without letters are left as they are
        DetectCase{U"ab вг", "", U"ab вг"}, DetectCase{U"?!.,;'[] 123", "", U"?!.,;'[] 123"},
        DetectCase{U"", "", U""}, DetectCase{U"\U0001F600\U0001F44D", "", U"\U0001F600\U0001F44D"},
        // emoji and digits do not outvote the letters
        DetectCase{U"\U0001F600\U0001F600\U0001F600 ok", "0", U"\U0001F600\U0001F600\U0001F600 щл"},
        DetectCase{U"їжак 2025", "1", U"];fr 2025"}));

} // namespace

namespace {

using nimbra::varnolite_convertor::count_letters;
using nimbra::varnolite_convertor::count_letters_utf8;

// The UTF-8 count reads bytes without decoding; it must count what decoding finds, bytes that
// form no character skipped.
TEST(LetterCount, Utf8CountsTheCharactersDecodingFinds) {
    struct Case {
        std::string bytes;
        std::size_t latin;
        std::size_t cyrillic;
    };
    const Case cases[] = {
        {"Ghbdsn? cdsn!", 10, 0},
        {"\u0420\u0443\u0434\u0434\u0449 \u0446\u0449\u043a\u0434\u0432 abc", 3, 10},
        // the block's ends count, its signs and combining marks (U+0482-U+0489) do not
        {"\u0400\u04ff\u0480\u0481\u0482\u0489\u0488\u048a \u0500\u0540 \U0001F600 \u2116", 0, 5},
        // a lead byte without its continuation byte is no letter, at the end or before another
        {"\xD0", 0, 0},
        {"a\xD0"
         "b\xD1",
         2, 0},
        {"\xD0\xD0\xBF", 0, 1},
        {"\xD2\xD2\x82", 0, 0},
        // a lead byte found where a broken longer character stops
        {"\xE0\xD0\xBF\xF0\x9F\xD1\x80", 0, 2},
        {"\xFFz\x80\xBFZ", 2, 0},
    };
    for (const Case& c : cases) {
        const nimbra::varnolite_convertor::LetterCounts counts = count_letters_utf8(c.bytes);
        EXPECT_EQ(counts.latin, c.latin) << c.bytes;
        EXPECT_EQ(counts.cyrillic, c.cyrillic) << c.bytes;
    }
    // Every character of one and two bytes, against the count over code points.
    std::u32string all;
    for (char32_t c = 1; c < 0x800; ++c) {
        all += c;
    }
    const auto expected = count_letters(all);
    const auto got = count_letters_utf8(nimbra::utf8::encode(all));
    EXPECT_EQ(got.latin, expected.latin);
    EXPECT_EQ(got.cyrillic, expected.cyrillic);
}

} // namespace
