// Checks get_text, apply/convert (both the UTF-32 and the UTF-8 ways), the filter's rule stream
// and layout mapper, and the UTF-8 codec against reference code that is as plain as it can be:
// loops over characters, no tables, no shortcuts. The fuzzer draws the texts and the rule tables
// from small alphabets, so that matches, runs, chains and the length limit all come up often:
// patterns of up to eight characters over two letters (long enough for the searcher to fall back
// more than once inside a pattern), and runs of ")" well past a hundred characters.

#include "conversion/sorvandine_rules.h"
#include "conversion/sorvandine_stream.h"
#include "conversion/sorvandine_text_convertor.h"
#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"
#include "conversion/varnolite_rules.h"
#include "conversion/varnolite_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nimbra;
using sorvandine_rules::CustomRow;
using sorvandine_rules::Rule;
using sorvandine_rules::RuleTable;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

// ---- reference code ---------------------------------------------------------------------------

std::u32string reference_layout(const std::u32string& text, const std::string& mode) {
    const varnolite_rules::Table* table = nullptr;
    if (mode == "0") {
        table = &varnolite_rules::logic;
    } else if (mode == "1") {
        table = &varnolite_rules::logic_eng;
    } else {
        return text;
    }
    std::u32string out;
    for (const char32_t c : text) {
        char32_t mapped = c;
        for (const auto& [key, value] : *table) {
            if (key == c) {
                mapped = value;
                break;
            }
        }
        out += mapped;
    }
    return out;
}

// The text after all rules, or nothing when the text after some rule would be longer than
// `limit`. Stopping as soon as the text being built passes the limit is fine: it only grows.
std::optional<std::u32string> reference_apply(const std::u32string& text, const RuleTable& table,
                                              std::size_t limit) {
    if (text.size() > limit) {
        return std::nullopt;
    }
    std::u32string current = text;
    for (const Rule& rule : table) {
        const std::u32string& p = rule.pattern;
        const std::u32string& r = rule.replacement;
        std::u32string out;
        if (p.empty()) {
            for (const char32_t c : current) {
                out += r;
                out += c;
                if (out.size() > limit) {
                    return std::nullopt;
                }
            }
            out += r;
        } else {
            std::size_t i = 0;
            while (i < current.size()) {
                if (current.compare(i, p.size(), p) == 0) {
                    out += r;
                    i += p.size();
                } else {
                    out += current[i];
                    ++i;
                }
                if (out.size() > limit) {
                    return std::nullopt;
                }
            }
        }
        if (out.size() > limit) {
            return std::nullopt;
        }
        current = out;
    }
    return current;
}

// Offset of the first byte that does not start a well-formed character, or npos: the rules of
// UTF-8 written out one by one.
std::size_t reference_find_invalid(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            value = lead & 0x07;
        } else {
            return i;
        }
        if (i + length > bytes.size()) {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned byte = static_cast<unsigned char>(bytes[i + k]);
            if (byte < 0x80 || byte > 0xBF) {
                return i;
            }
            value = value << 6 | (byte & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return i;
        }
        i += length;
    }
    return utf8::npos;
}

RuleTable reference_build_custom(const std::vector<CustomRow>& rows) {
    RuleTable table;
    for (const CustomRow& row : rows) {
        bool found = false;
        for (Rule& rule : table) {
            if (rule.pattern == row.from) {
                rule.replacement = row.to;
                found = true;
            }
        }
        if (!found) {
            table.push_back({row.from, row.to});
        }
    }
    return table;
}

// ---- drawing cases ----------------------------------------------------------------------------

// Few characters, so patterns match often; one, two, three and four UTF-8 bytes each.
constexpr char32_t alphabet[] = {U')', U'a', U'b', U'(', U'\u0416', U'\u2116', U'\U0001F600'};
constexpr std::size_t alphabet_size = sizeof alphabet / sizeof alphabet[0];

// The characters a case draws from: all of `alphabet`, or only its first `size` ones. Over ")a"
// or ")ab" a pattern often overlaps itself, and a text often holds a pattern's start many times.
struct Letters {
    std::size_t size = alphabet_size;
};

Letters draw_letters(FuzzedDataProvider& in) {
    constexpr std::size_t sizes[] = {alphabet_size, 2, 3};
    return {sizes[in.ConsumeIntegralInRange<std::size_t>(0, 2)]};
}

std::u32string draw_text(FuzzedDataProvider& in, std::size_t max_length, Letters letters = {},
                         std::optional<char32_t> without = std::nullopt) {
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, max_length);
    std::u32string text;
    for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        char32_t c = alphabet[in.ConsumeIntegralInRange<std::size_t>(0, letters.size - 1)];
        if (without && c == *without) {
            c = U'-';
        }
        text += c;
    }
    return text;
}

// Runs of "a" of up to four letters with one "b" between them. Over two letters this shape
// holds the patterns on which the search falls back more than once before it matches again
// ("aabaaaa"), and the texts where that decides whether a match is found ("aabaaabaaaa"). The
// run lengths are the base-5 digits of one drawn number, so that a few bytes make a long text.
std::u32string draw_spaced_runs(FuzzedDataProvider& in, std::size_t min_runs,
                                std::size_t max_runs) {
    const std::size_t runs = in.ConsumeIntegralInRange<std::size_t>(min_runs, max_runs);
    std::uint64_t lengths = in.ConsumeIntegral<std::uint64_t>();
    std::u32string text;
    for (std::size_t i = 0; i < runs; ++i) {
        if (i > 0) {
            text += U'b';
        }
        text.append(lengths % 5, U'a');
        lengths /= 5;
    }
    return text;
}

// A text made of starts and ends of the table's patterns and single characters, so that a
// pattern's start is often followed by something else and the search has to fall back to a
// shorter start of the pattern (e.g. "aabaaa" + "baaaa" for the pattern "aabaaaa").
std::u32string draw_text_near(FuzzedDataProvider& in, std::size_t max_pieces, Letters letters,
                              const RuleTable& table) {
    const std::size_t pieces = in.ConsumeIntegralInRange<std::size_t>(0, max_pieces);
    std::u32string text;
    for (std::size_t i = 0; i < pieces && in.remaining_bytes() > 0; ++i) {
        const int kind = table.empty() ? 0 : in.ConsumeIntegralInRange<int>(0, 2);
        if (kind == 0) {
            text += draw_text(in, 1, letters);
            continue;
        }
        const std::u32string& pattern =
            table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)].pattern;
        const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, pattern.size());
        text += kind == 1 ? pattern.substr(0, n) : pattern.substr(pattern.size() - n);
    }
    return text;
}

// Short texts between runs of `c`, the runs drawn around the lengths where the engines change
// their ways: 64 units (one scan block), 128 (the longest run copied as a short one) and beyond.
std::u32string draw_runs(FuzzedDataProvider& in, char32_t c) {
    static constexpr std::size_t around[] = {1, 12, 63, 64, 127, 128, 129, 200, 256, 700};
    std::u32string text;
    const std::size_t pieces = in.ConsumeIntegralInRange<std::size_t>(1, 6);
    for (std::size_t i = 0; i < pieces && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeBool()) {
            const std::size_t base = around[in.ConsumeIntegralInRange<std::size_t>(0, 9)];
            text.append(base + in.ConsumeIntegralInRange<std::size_t>(0, 13), c);
        } else {
            text += draw_text(in, 6);
        }
    }
    return text;
}

// Any code point that is a Unicode scalar, with the keys of the layouts more likely.
char32_t draw_scalar(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange<char32_t>(0, 0x7F);
    case 1:
        return in.ConsumeIntegralInRange<char32_t>(0x400, 0x45F);
    case 2:
        return in.ConsumeIntegralInRange<char32_t>(0x2110, 0x2120);
    default: {
        const char32_t c = in.ConsumeIntegralInRange<char32_t>(0, 0x10FFFF);
        return utf8::is_scalar(c) ? c : U'?';
    }
    }
}

// Patterns of up to eight characters: drawn from `letters`, or with `spaced` as spaced runs.
RuleTable draw_general_table(FuzzedDataProvider& in, Letters letters, bool spaced = false) {
    RuleTable table;
    const std::size_t rules =
        in.ConsumeIntegralInRange<std::size_t>(spaced ? 1 : 0, spaced ? 2 : 5);
    for (std::size_t i = 0; i < rules; ++i) {
        std::u32string pattern =
            spaced ? draw_spaced_runs(in, 2, 3).substr(0, 8) : draw_text(in, 8, letters);
        std::u32string replacement = draw_text(in, 6);
        table.push_back({std::move(pattern), std::move(replacement)});
    }
    return table;
}

// Runs of one character, replacements mostly without it: the shape of the built-in tables.
RuleTable draw_run_table(FuzzedDataProvider& in) {
    const char32_t c = alphabet[in.ConsumeIntegralInRange<std::size_t>(0, alphabet_size - 1)];
    const bool leak = in.ConsumeIntegralInRange<int>(0, 7) == 0; // a replacement holding c
    RuleTable table;
    const std::size_t rules = in.ConsumeIntegralInRange<std::size_t>(1, 6);
    for (std::size_t i = 0; i < rules; ++i) {
        const std::size_t run = in.ConsumeIntegralInRange<std::size_t>(1, 13);
        std::u32string replacement = draw_text(in, 5, {}, leak ? std::nullopt : std::optional(c));
        table.push_back({std::u32string(run, c), std::move(replacement)});
    }
    return table;
}

std::size_t draw_limit(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange<std::size_t>(0, 40);
    case 1:
        return in.ConsumeIntegralInRange<std::size_t>(0, 400);
    default:
        return 4096;
    }
}

// ---- checks -----------------------------------------------------------------------------------

void check_layout(FuzzedDataProvider& in) {
    static const char* const modes[] = {"0", "1", "2", ""};
    const std::string mode = modes[in.ConsumeIntegralInRange<int>(0, 3)];
    std::u32string text;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        text += draw_scalar(in);
    }
    const std::u32string expected = reference_layout(text, mode);
    require(varnolite_convertor::get_text(text, mode) == expected, "get_text");
    require(varnolite_convertor::get_text_utf8(utf8::encode(text), mode) == utf8::encode(expected),
            "get_text_utf8");
    varnolite_stream::LayoutMapper mapper(mode);
    const std::string bytes = utf8::encode(text);
    require(mapper.map(bytes) == utf8::encode(expected), "LayoutMapper");
    // The same mapper over the text in drawn pieces, its buffer kept from piece to piece: cut
    // anywhere when only ASCII characters are keys (each byte maps alone), else between
    // characters, as the filter cuts.
    const bool bytes_alone = mode == varnolite_convertor::english_to_ukrainian;
    std::string pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t cut = at + in.ConsumeIntegralInRange<std::size_t>(1, 24);
        if (!bytes_alone) {
            cut = std::max(utf8::boundary_before(bytes, cut), at + 1);
            while (cut < bytes.size() &&
                   utf8::is_continuation(static_cast<unsigned char>(bytes[cut]))) {
                ++cut;
            }
        }
        cut = std::min(cut, bytes.size());
        pieces += mapper.map(std::string_view(bytes).substr(at, cut - at));
        at = cut;
    }
    require(pieces == utf8::encode(expected), "LayoutMapper in pieces");
    const varnolite_convertor::LetterCounts counts = varnolite_convertor::count_letters(text);
    const varnolite_convertor::LetterCounts whole =
        varnolite_convertor::count_letters_utf8(utf8::encode(text));
    require(whole.latin == counts.latin && whole.cyrillic == counts.cyrillic, "count_letters_utf8");
    require(varnolite_convertor::detect_direction_utf8(utf8::encode(text)) ==
                varnolite_convertor::direction_for(counts),
            "detect_direction_utf8");
}

// The rules over the text cut into pieces at drawn byte offsets (inside characters too), with
// drawn hand-on sizes, against the reference for the whole text.
void check_stream(FuzzedDataProvider& in, const std::u32string& text, const RuleTable& table) {
    const std::optional<std::u32string> expected = reference_apply(text, table, 1U << 20);
    if (!expected) {
        return;
    }
    const std::string bytes = utf8::encode(text);
    std::string got;
    sorvandine_stream::RuleStream stream(table, [&](std::string_view piece) { got.append(piece); },
                                         {in.ConsumeIntegralInRange<std::size_t>(1, 64)});
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - at);
        stream.write(std::string_view(bytes).substr(at, n));
        at += n;
        if (in.remaining_bytes() == 0) {
            stream.write(std::string_view(bytes).substr(at));
            break;
        }
    }
    stream.finish();
    require(got == utf8::encode(*expected), "RuleStream");
}

// apply() and apply_utf8() against the reference: the same text, or both too long.
void check_apply(const std::u32string& text, const RuleTable& table, std::size_t limit) {
    const std::optional<std::u32string> expected = reference_apply(text, table, limit);
    try {
        const std::u32string got = sorvandine_text_convertor::apply(text, table, limit);
        require(expected.has_value(), "apply returned where the result is too long");
        require(got == *expected, "apply");
    } catch (const sorvandine_text_convertor::ResultTooLong& e) {
        require(!expected.has_value(), "apply threw ResultTooLong for a result within the limit");
        require(e.limit() == limit, "ResultTooLong::limit");
    }
    try {
        const std::string got =
            sorvandine_text_convertor::apply_utf8(utf8::encode(text), table, limit);
        require(expected.has_value(), "apply_utf8 returned where the result is too long");
        require(got == utf8::encode(*expected), "apply_utf8");
    } catch (const sorvandine_text_convertor::ResultTooLong&) {
        require(!expected.has_value(), "apply_utf8 threw for a result within the limit");
    }
}

// convert() and convert_utf8() with these codes against the reference over `table`.
void check_convert(const std::u32string& text, const char* lang, const char* rule,
                   const RuleTable& table, std::size_t limit) {
    const std::optional<std::u32string> expected = reference_apply(text, table, limit);
    try {
        const std::u32string got = sorvandine_text_convertor::convert(text, lang, rule, limit);
        require(expected && got == *expected, "convert");
    } catch (const sorvandine_text_convertor::ResultTooLong&) {
        require(!expected.has_value(), "convert threw");
    }
    try {
        const std::string got =
            sorvandine_text_convertor::convert_utf8(utf8::encode(text), lang, rule, limit);
        require(expected && got == utf8::encode(*expected), "convert_utf8");
    } catch (const sorvandine_text_convertor::ResultTooLong&) {
        require(!expected.has_value(), "convert_utf8 threw");
    }
}

// The rows as the settings screen gives them (five) or as the filter does (one per --rule).
void check_custom(FuzzedDataProvider& in, Letters letters, const std::u32string& text,
                  std::size_t limit) {
    const bool screen = in.ConsumeBool();
    std::vector<CustomRow> rows(screen ? sorvandine_rules::custom_row_count
                                       : in.ConsumeIntegralInRange<std::size_t>(0, 5));
    for (CustomRow& row : rows) {
        row.from = draw_text(in, 8, letters);
        row.to = draw_text(in, 4);
    }
    const RuleTable expected_table = reference_build_custom(rows);
    require(sorvandine_rules::build_custom(rows) == expected_table, "build_custom");
    sorvandine_rules::replace_custom(rows);
    require(sorvandine_rules::custom() == expected_table, "replace_custom");
    check_convert(text, "eng", "custom", expected_table, limit);
}

void check_codec(const std::string& bytes) {
    const std::size_t bad = utf8::find_invalid(bytes);
    require(bad == reference_find_invalid(bytes), "find_invalid");
    if (bad == utf8::npos) {
        const std::u32string text = utf8::decode(bytes);
        require(utf8::encode(text) == bytes, "UTF-8 round trip");
        require(utf8::count_code_points(bytes) == text.size(), "count_code_points");
        return;
    }
    require(bad < bytes.size(), "offset inside the bytes");
    require(utf8::find_invalid(bytes.substr(0, bad)) == utf8::npos, "well-formed before offset");
    try {
        (void)utf8::decode(bytes);
        require(false, "decode accepted bad bytes");
    } catch (const utf8::InvalidUtf8& e) {
        require(e.offset() == bad, "InvalidUtf8::offset");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
        check_layout(in);
        break;
    case 1: {
        const std::size_t limit = draw_limit(in);
        const int shape = in.ConsumeIntegralInRange<int>(0, 2);
        if (shape == 0) {
            // The text first, so that it gets the input's bytes even when they are few.
            const std::u32string text = draw_spaced_runs(in, 1, 27);
            const RuleTable table = draw_general_table(in, {}, true);
            check_apply(text, table, limit);
            check_stream(in, text, table);
            break;
        }
        const Letters letters = draw_letters(in);
        const RuleTable table = draw_general_table(in, letters);
        const std::u32string text =
            shape == 1 ? draw_text_near(in, 16, letters, table) : draw_text(in, 48, letters);
        check_apply(text, table, limit);
        check_stream(in, text, table);
        break;
    }
    case 2: {
        const std::size_t limit = draw_limit(in);
        const RuleTable table = draw_run_table(in);
        const bool runs = in.ConsumeBool();
        const std::u32string text =
            runs ? draw_runs(in, table.front().pattern.front()) : draw_text(in, 64);
        check_apply(text, table, limit);
        check_stream(in, text, table);
        break;
    }
    case 3: {
        // The built-in tables by their codes, as the window and the filter pick them.
        static const char* const langs[] = {"ua", "rus", "eng"};
        static const RuleTable* const defaults[] = {&sorvandine_rules::default_ua(),
                                                    &sorvandine_rules::default_rus(),
                                                    &sorvandine_rules::default_eng()};
        const std::size_t limit = draw_limit(in);
        const int lang = in.ConsumeIntegralInRange<int>(0, 2);
        const RuleTable& table = *defaults[lang];
        const std::u32string text = in.ConsumeBool() ? draw_runs(in, U')') : draw_text(in, 96);
        check_convert(text, langs[lang], "default", table, limit);
        check_stream(in, text, table);
        break;
    }
    case 4: {
        const std::size_t limit = draw_limit(in);
        const Letters letters = draw_letters(in);
        const std::u32string text = draw_text(in, 32, letters);
        check_custom(in, letters, text, limit);
        break;
    }
    default: {
        // Mostly well-formed text (long enough for the 64-byte blocks) with a few bytes changed.
        std::u32string text;
        const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 200);
        for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
            text += draw_scalar(in);
        }
        std::string bytes = utf8::encode(text);
        const std::size_t changes = in.ConsumeIntegralInRange<std::size_t>(0, 3);
        for (std::size_t i = 0; i < changes && !bytes.empty(); ++i) {
            bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] =
                static_cast<char>(in.ConsumeIntegral<unsigned char>());
        }
        bytes += in.ConsumeRemainingBytesAsString();
        check_codec(bytes);
        // Bytes that form no character go through the filter's mapper as through the
        // whole-text engine.
        for (const std::string_view mode : {varnolite_convertor::english_to_ukrainian,
                                            varnolite_convertor::ukrainian_to_english}) {
            require(varnolite_stream::LayoutMapper(mode).map(bytes) ==
                        varnolite_convertor::get_text_utf8(bytes, mode),
                    "LayoutMapper on bad bytes");
        }
        break;
    }
    }
    return 0;
}
