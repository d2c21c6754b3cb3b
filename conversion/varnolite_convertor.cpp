#include "varnolite_convertor.h"

#include "utf8.h"
#include "varnolite_rules.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

namespace nimbra::varnolite_convertor {

namespace {

using varnolite_rules::Table;

// Keys below this code point are looked up in a dense array; the tables have one key above
// it ("№", U+2116), which is checked on its own.
constexpr char32_t dense_limit = 0x460;

// Every character below this (all of one or two UTF-8 bytes) also has its result ready as UTF-8.
constexpr char32_t utf8_table_limit = 0x800;

class Lookup {
public:
    using Utf8 = utf8::Short;

    constexpr explicit Lookup(const Table& table) {
        for (char32_t c = 0; c < dense_limit; ++c) {
            dense_[c] = c;
        }
        for (const auto& [key, value] : table) {
            if (key < dense_limit) {
                dense_[key] = value;
            } else {
                ++far_keys_;
                far_key_ = key;
                far_value_ = value;
            }
        }
        for (char32_t c = 0; c < utf8_table_limit; ++c) {
            utf8_[c] = encode_short((*this)(c));
        }
        for (unsigned b = 0; b < 0x100; ++b) {
            byte_utf8_[b] = b < 0x80 ? utf8_[b] : utf8::byte_alone(static_cast<unsigned char>(b));
        }
        ascii_keys_only_ = true;
        never_grows_ = true;
        for (const auto& [key, value] : table) {
            ascii_keys_only_ = ascii_keys_only_ && key < 0x80;
            never_grows_ = never_grows_ && utf8::encoded_length(value) <= utf8::encoded_length(key);
        }
    }

    constexpr char32_t operator()(char32_t c) const noexcept {
        if (c < dense_limit) {
            return dense_[c];
        }
        return c == far_key_ && far_keys_ == 1 ? far_value_ : c;
    }

    constexpr int far_keys() const noexcept { return far_keys_; }

    // The result for a character below utf8_table_limit, as UTF-8.
    const Utf8& utf8(char32_t c) const noexcept { return utf8_[c]; }

    // For ASCII the result of the character, for any other byte that byte alone. When only
    // ASCII characters are keys, mapping byte by byte with this is the whole conversion.
    const Utf8& byte_utf8(unsigned char byte) const noexcept { return byte_utf8_[byte]; }
    constexpr bool ascii_keys_only() const noexcept { return ascii_keys_only_; }

    // Whether no result takes more UTF-8 bytes than its key, so the text cannot grow.
    constexpr bool never_grows() const noexcept { return never_grows_; }

private:
    static constexpr Utf8 encode_short(char32_t c) {
        if (utf8::encoded_length(c) > 3) {
            throw "a key below U+0800 maps past U+FFFF"; // stops the constant evaluation
        }
        return utf8::encode_short(c);
    }

    std::array<char32_t, dense_limit> dense_{};
    std::array<Utf8, utf8_table_limit> utf8_{};
    std::array<Utf8, 0x100> byte_utf8_{};
    bool ascii_keys_only_ = false;
    bool never_grows_ = false;
    int far_keys_ = 0;
    char32_t far_key_ = 0;
    char32_t far_value_ = 0;
};

constexpr Lookup to_ukrainian{varnolite_rules::logic};
constexpr Lookup to_english{varnolite_rules::logic_eng};
static_assert(to_ukrainian.far_keys() <= 1 && to_english.far_keys() <= 1,
              "the lookup keeps a single key outside the dense range");
static_assert(to_ukrainian(U'g') == U'\u043F' && to_english(U'\u2116') == U'#');
static_assert(to_ukrainian.ascii_keys_only() && to_english.never_grows(),
              "the UTF-8 walk has a short way for both directions");

const Lookup* choose(std::string_view mode) noexcept {
    if (mode == english_to_ukrainian) {
        return &to_ukrainian;
    }
    if (mode == ukrainian_to_english) {
        return &to_english;
    }
    return nullptr;
}

} // namespace

std::u32string get_text(std::u32string_view text, std::string_view mode) {
    std::u32string result(text);
    if (const Lookup* const lookup = choose(mode)) {
        for (char32_t& c : result) {
            c = (*lookup)(c);
        }
    }
    return result;
}

std::string get_text_utf8(std::string_view text, std::string_view mode) {
    const Lookup* const lookup = choose(mode);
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
