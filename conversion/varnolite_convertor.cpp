#include "conversion/varnolite_convertor.h"

#include "conversion/utf8.h"
#include "conversion/varnolite_lookup.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

namespace nimbra::varnolite_convertor {

std::u32string get_text(std::u32string_view text, std::string_view mode) {
    std::u32string result(text);
    if (const Lookup* const lookup = lookup_for(mode)) {
        for (char32_t& c : result) {
            c = (*lookup)(c);
        }
    }
    return result;
}

std::string get_text_utf8(std::string_view text, std::string_view mode) {
    const Lookup* const lookup = lookup_for(mode);
    if (lookup == nullptr) {
        return std::string(text);
    }
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();

    // Two walks over the characters: the first adds up the result's size, the second writes the
    // result into place. `table` gets the ready UTF-8 of a character below U+0800; `other` gets
    // any other character (mapped, or nothing for bytes that form none) with its bytes.
    const auto walk = [&](auto&& table, auto&& other) {
        const unsigned char* p = begin;
        while (p != end) {
            const unsigned char lead = *p;
            if (lead < 0x80U) {
                table(lookup->utf8(lead));
                ++p;
            } else if (lead >= 0xC2U && lead < 0xE0U && end - p >= 2 &&
                       utf8::is_continuation(p[1])) {
                table(lookup->utf8(utf8::decode_two(lead, p[1])));
                p += 2;
            } else {
                const std::size_t length =
                    utf8::sequence_length(p, static_cast<std::size_t>(end - p));
                if (length == 0) {
                    other(std::optional<char32_t>(), p, 1);
                    ++p;
                } else {
                    other(std::optional<char32_t>((*lookup)(utf8::decode_sequence(p, length))), p,
                          length);
                    p += length;
                }
            }
        }
    };

    // Writing a result copies sizeof(Utf8) bytes, so the text has that much room at its end.
    if (lookup->ascii_keys_only()) {
        std::size_t size = 0;
        for (const unsigned char* p = begin; p != end; ++p) {
            size += lookup->byte_utf8(*p).length;
        }
        std::string result(size + sizeof(Lookup::Utf8), '\0');
        char* out = result.data();
        for (const unsigned char* p = begin; p != end; ++p) {
            const Lookup::Utf8& entry = lookup->byte_utf8(*p);
            std::memcpy(out, &entry, sizeof entry);
            out += entry.length;
        }
        result.resize(size);
        return result;
    }

    std::size_t size = text.size();
    if (!lookup->never_grows()) {
        size = 0;
        walk([&](const Lookup::Utf8& entry) { size += entry.length; },
             [&](std::optional<char32_t> mapped, const unsigned char*, std::size_t length) {
                 size += mapped ? utf8::encoded_length(*mapped) : length;
             });
    }
    std::string result(size + sizeof(Lookup::Utf8), '\0');
    char* out = result.data();
    walk(
        [&](const Lookup::Utf8& entry) {
            std::memcpy(out, &entry, sizeof entry);
            out += entry.length;
        },
        [&](std::optional<char32_t> mapped, const unsigned char* p, std::size_t /*length*/) {
            if (mapped) {
                out = utf8::encode_to(*mapped, out);
            } else {
                *out++ = static_cast<char>(*p); // a byte that forms no character
            }
        });
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

namespace {

constexpr bool is_latin_letter(char32_t c) noexcept {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// The Cyrillic block also holds a few signs that are no letters (U+0482-U+0489: a thousands sign
// and combining marks); they do not count.
constexpr bool is_cyrillic_letter(char32_t c) noexcept {
    return c >= 0x400 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489);
}

// What a byte tells the UTF-8 count: bit 0 an ASCII letter, bit 1 a lead byte D0-D3 (of a
// character in U+0400-U+04FF), bit 2 a continuation byte.
constexpr unsigned latin_letter = 1;
constexpr std::array<unsigned char, 0x100> letter_kinds = [] {
    std::array<unsigned char, 0x100> kinds{};
    for (unsigned b = 0; b < 0x100; ++b) {
        const bool latin = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        const bool cyrillic_lead = b >= 0xD0 && b <= 0xD3;
        const bool continuation = b >= 0x80 && b <= 0xBF;
        kinds[b] = static_cast<unsigned char>(latin | cyrillic_lead << 1 | continuation << 2);
    }
    return kinds;
}();

void count(char32_t c, LetterCounts& counts) noexcept {
    counts.latin += is_latin_letter(c) ? 1 : 0;
    counts.cyrillic += is_cyrillic_letter(c) ? 1 : 0;
}

} // namespace

LetterCounts count_letters(std::u32string_view text) noexcept {
    LetterCounts counts;
    for (const char32_t c : text) {
        count(c, counts);
    }
    return counts;
}

// Byte by byte without decoding, in one table lookup per byte. Decoding lands on every byte that
// is not a continuation byte (a bad one is skipped alone, a character takes only its continuation
// bytes), so every ASCII letter counts, and every lead byte D0-D3 followed by a continuation byte
// is a character of U+0400-U+04FF: a letter, except D2 82 to D2 89.
LetterCounts count_letters_utf8(std::string_view text) noexcept {
    const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Sums kept in registers, one addition each per byte, so that the loop runs without branches.
    std::size_t latin = 0;
    std::size_t leads = 0;
    unsigned lead_before = 0; // 1 when the byte before is D0-D3
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned kind = letter_kinds[p[i]];
        latin += kind & latin_letter;
        leads += lead_before & kind >> 2;
        lead_before = kind >> 1 & 1U;
    }
    std::size_t signs = 0; // D2 82-D2 89: in the block, but no letters
    for (const unsigned char* d = p;
         (d = static_cast<const unsigned char*>(
              std::memchr(d, 0xD2, static_cast<std::size_t>(p + size - d)))) != nullptr;
         ++d) {
        signs += d + 1 < p + size && d[1] >= 0x82U && d[1] <= 0x89U;
    }
    LetterCounts counts;
    counts.latin = latin;
    counts.cyrillic = leads - signs;
    return counts;
}

std::string_view direction_for(const LetterCounts& counts) noexcept {
    if (counts.latin > counts.cyrillic) {
        return english_to_ukrainian;
    }
    if (counts.cyrillic > counts.latin) {
        return ukrainian_to_english;
    }
    return no_direction;
}

std::string_view detect_direction(std::u32string_view text) noexcept {
    return direction_for(count_letters(text));
}

std::string_view detect_direction_utf8(std::string_view text) noexcept {
    return direction_for(count_letters_utf8(text));
}

} // namespace nimbra::varnolite_convertor
