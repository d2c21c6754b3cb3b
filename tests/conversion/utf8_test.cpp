#include "conversion/unit_scan.h"
#include "conversion/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace nimbra;

TEST(Utf8, RoundTripsEveryEncodedLength) {
    const std::u32string text = U"a\u00e9\u0457\u2116\U0001F600\U0010FFFF z";
    const std::string bytes = "a\xC3\xA9\xD1\x97\xE2\x84\x96\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF z";
    EXPECT_EQ(utf8::encode(text), bytes);
    EXPECT_EQ(utf8::decode(bytes), text);
    EXPECT_EQ(utf8::count_code_points(bytes), text.size());
    EXPECT_EQ(utf8::find_invalid(bytes), utf8::npos);
}

TEST(Utf8, LongAsciiAndEmptyText) {
    const std::string ascii(1000, 'x');
    EXPECT_EQ(utf8::decode(ascii), std::u32string(1000, U'x'));
    EXPECT_EQ(utf8::decode(""), U"");
    EXPECT_EQ(utf8::encode(U""), "");
}

struct BadCase {
    const char* name;
    std::string bytes;
    std::size_t offset;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Invalid : public testing::TestWithParam<BadCase> {};

TEST_P(Utf8Invalid, ReportsTheFirstBadByte) {
    const BadCase& c = GetParam();
    EXPECT_EQ(utf8::find_invalid(c.bytes), c.offset);
    try {
        (void)utf8::decode(c.bytes);
        FAIL() << "decoded";
    } catch (const utf8::InvalidUtf8& e) {
        EXPECT_EQ(e.offset(), c.offset);
        EXPECT_NE(std::string(e.what()).find(std::to_string(c.offset)), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Invalid,
    testing::Values(
        BadCase{"lone_continuation", "\x80", 0}, BadCase{"overlong_two_bytes", "ab\xC0\xAF", 2},
        BadCase{"overlong_three_bytes", "\xE0\x80\xAF", 0},
        BadCase{"surrogate", "x\xED\xA0\x80", 1}, BadCase{"past_10ffff", "\xF4\x90\x80\x80", 0},
        BadCase{"f5_lead", "\xF5\x80\x80\x80", 0}, BadCase{"cut_short_at_end", "abc\xE2\x82", 3},
        BadCase{"lead_then_ascii", "\xD0(", 0},
        BadCase{"after_valid_cyrillic", "\xD0\xBF\xD1\x80\xFF", 4},
        // past the eight-byte ASCII blocks, and inside one that is not all ASCII
        BadCase{"after_ascii_blocks", std::string(17, 'a') + "\xC3", 17},
        BadCase{"inside_block",
                "abcd\xC3"
                "fghijk",
                4}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// Inputs past 64 bytes go through the block check; the bad byte sits near block edges.
TEST(Utf8, BlocksOfSixtyFourBytes) {
    const std::string cyrillic_63 = std::string(61, 'a') + "\xD0\xBF"; // 63 bytes
    const std::string tail(70, 'z');
    struct Case {
        std::string bytes;
        std::size_t offset;
    };
    const Case cases[] = {
        // a two-byte character across the edge of the first block
        {cyrillic_63 + "\xD1\x80" + tail, utf8::npos},
        {cyrillic_63 + "\xD1" + tail, 63},
        // a continuation byte first in the second block, without a lead
        {std::string(64, 'a') + "\x80" + tail, 64},
        // three- and four-byte characters send the block to the careful check
        {std::string(62, 'a') + "\xE2\x84\x96" + tail, utf8::npos},
        {std::string(60, 'a') + "\xF0\x9F\x98\x80\xF0\x9F\x98" + tail, 64},
        {std::string(40, 'a') + "\xC0\xAF" + tail, 40},
        {std::string(100, 'a') + "\xED\xA0\x80" + tail, 100},
        // Cyrillic throughout, then a lead cut short at the very end
        {[] {
             std::string s;
             for (int i = 0; i < 100; ++i) {
                 s += "\xD0\xBF";
             }
             return s + "\xD0";
         }(),
         200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::find_invalid(c.bytes), c.offset) << c.bytes.size();
    }
}

TEST(Utf8, BoundaryBeforeNeverCutsACharacter) {
    const std::string text = "a\xD0\xBF\xE2\x84\x96\xF0\x9F\x98\x80z"; // a п № 😀 z
    struct Case {
        std::size_t at;
        std::size_t boundary;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{5, 3}, Case{6, 6},
                         Case{9, 6}, Case{10, 10}, Case{11, 11}, Case{12, 11}, Case{99, 11}}) {
        EXPECT_EQ(utf8::boundary_before(text, c.at), c.boundary) << c.at;
    }
}

// Text arriving in pieces: a character cut short at a piece's end waits for the next piece.
TEST(Utf8, WholePrefixLeavesOutOnlyACharacterCutShort) {
    const std::string text = "a\xD0\xBF\xE2\x84\x96\xF0\x9F\x98\x80"; // a п № 😀
    struct Case {
        std::size_t size;
        std::size_t whole;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 3},
                         Case{6, 6}, Case{7, 6}, Case{9, 6}, Case{10, 10}}) {
        EXPECT_EQ(utf8::whole_prefix(std::string_view(text).substr(0, c.size)), c.whole) << c.size;
    }
}

// The byte ranges the UTF-8 check reads, against a plain comparison for every byte value.
TEST(UnitScan, RangeMaskSetsTheBitsOfBytesInTheRange) {
    unsigned char bytes[256];
    for (unsigned i = 0; i < 256; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3); // every value once, mixed
    }
    struct Range {
        unsigned char low;
        unsigned char high;
    };
    for (const Range r : {Range{0x00, 0x7F}, Range{0x80, 0xFF}, Range{0x80, 0xBF},
                          Range{0xC2, 0xDF}, Range{0x41, 0x41}, Range{0x00, 0xFF}}) {
        for (unsigned block = 0; block < 256; block += 64) {
            std::uint64_t expected = 0;
            for (unsigned i = 0; i < 64; ++i) {
                const unsigned char b = bytes[block + i];
                expected |= std::uint64_t{b >= r.low && b <= r.high} << i;
            }
            EXPECT_EQ(unit_scan::range_mask64(bytes + block, r.low, r.high), expected)
                << int{r.low} << '-' << int{r.high};
        }
    }
}

// The three classes of the UTF-8 check, read with signed comparisons, against plain ranges.
TEST(UnitScan, Utf8ClassesMatchTheirRangesForEveryByte) {
    unsigned char bytes[256];
    for (unsigned i = 0; i < 256; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    for (unsigned block = 0; block < 256; block += 16) {
        const unit_scan::Utf8Classes16 classes = unit_scan::utf8_classes16(bytes + block);
        EXPECT_EQ(classes.high, unit_scan::range_mask16(bytes + block, 0x80, 0xFF)) << block;
        EXPECT_EQ(classes.continuation, unit_scan::range_mask16(bytes + block, 0x80, 0xBF))
            << block;
        EXPECT_EQ(classes.lead2, unit_scan::range_mask16(bytes + block, 0xC2, 0xDF)) << block;
    }
}

TEST(Utf8, EncodesNonScalarsAsReplacementCharacter) {
    EXPECT_EQ(utf8::encode(std::u32string{0xD800, U'a', 0x110000}), "\xEF\xBF\xBD"
                                                                    "a\xEF\xBF\xBD");
}

} // namespace
