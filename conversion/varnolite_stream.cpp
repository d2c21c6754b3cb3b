#include "varnolite_stream.h"

#include "utf8.h"
#include "varnolite_convertor.h"
#include "varnolite_rules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace nimbra::varnolite_stream {

namespace {

constexpr char32_t two_byte_limit = 0x800;

// Where the last of a pair entry's eight bytes (their length) sits in it as a number.
constexpr int pair_length_shift = std::endian::native == std::endian::little ? 56 : 0;

char32_t mapped(char32_t c, std::string_view mode) {
    return varnolite_convertor::get_text(std::u32string_view(&c, 1), mode).front();
}

} // namespace

// The tables are filled from get_text() itself, one character at a time, so the two cannot
// disagree; only keys of three and more UTF-8 bytes (the "№" key) are looked up apart.
LayoutMapper::LayoutMapper(std::string_view mode)
    : mode_(mode), identity_(mode != varnolite_convertor::english_to_ukrainian &&
                             mode != varnolite_convertor::ukrainian_to_english),
      chars_(two_byte_limit) {
    for (char32_t c = 0; c < two_byte_limit; ++c) {
        const char32_t result = identity_ ? c : mapped(c, mode);
        if (utf8::encoded_length(result) > 3) {
            plain_ = true; // never so for the layouts
            continue;
        }
        chars_[c] = utf8::encode_short(result);
        bytewise_ = bytewise_ && (c < 0x80 || result == c);
    }
    if (!identity_) {
        for (const auto& table : {varnolite_rules::logic, varnolite_rules::logic_eng}) {
            for (const auto& [key, value] : table) {
                if (key >= two_byte_limit && mapped(key, mode) != key) {
                    far_.emplace_back(key, mapped(key, mode));
                }
            }
        }
    }
    bytewise_ = bytewise_ && far_.empty();
    for (unsigned b = 0; b < 0x100; ++b) {
        byte_[b] = b < 0x80 ? chars_[b] : utf8::byte_alone(static_cast<unsigned char>(b));
    }
    if (bytewise_) {
        // Two bytes' results side by side in eight bytes, the last of which holds their length.
        pairs_.resize(0x10000);
        for (unsigned first = 0; first < 0x100; ++first) {
            for (unsigned second = 0; second < 0x100; ++second) {
                char image[8] = {};
                const Entry& a = byte_[first];
                const Entry& b = byte_[second];
                std::memcpy(image, a.bytes, a.length);
                std::memcpy(image + a.length, b.bytes, b.length);
                image[7] = static_cast<char>(a.length + b.length);
                std::memcpy(&pairs_[first | second << 8], image, sizeof image);
            }
        }
    }
}

void LayoutMapper::reserve(std::size_t size) {
    if (size > capacity_) {
        out_ = std::make_unique_for_overwrite<char[]>(size);
        capacity_ = size;
    }
}

// A character of three or four bytes, or a byte that forms none.
LayoutMapper::Step LayoutMapper::map_other(const unsigned char* p, const unsigned char* end,
                                           char* out) const {
    const std::size_t length = utf8::sequence_length(p, static_cast<std::size_t>(end - p));
    if (length == 0) {
        *out++ = static_cast<char>(*p++);
        return {p, out};
    }
    const char32_t c = utf8::decode_sequence(p, length);
    const auto far =
        std::find_if(far_.begin(), far_.end(), [c](const auto& pair) { return pair.first == c; });
    if (far != far_.end()) {
        out = utf8::encode_to(far->second, out);
    } else {
        std::memcpy(out, p, length);
        out += length;
    }
    p += length;
    return {p, out};
}

// Fast path: one pass over the bytes into a buffer sized for the longest result (three bytes
// for every byte, plus room for one fixed-size copy), where each character of one or two bytes is
// a table entry written with one fixed-size copy. When only ASCII characters change (English to
// Ukrainian), no character needs decoding: the bytes go two at a time through a table of all
// byte pairs, one eight-byte copy for both, without a branch.
std::string_view LayoutMapper::map(std::string_view text) {
    if (identity_) {
        return text;
    }
    if (plain_) {
        plain_result_ = varnolite_convertor::get_text_utf8(text, mode_);
        return plain_result_;
    }
    reserve(3 * text.size() + sizeof(std::uint64_t));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    char* out = out_.get();
    if (bytewise_) {
        for (; end - p >= 2; p += 2) {
            const std::uint64_t pair = pairs_[p[0] | p[1] << 8];
            std::memcpy(out, &pair, sizeof pair);
            out += pair >> pair_length_shift & 0xFFU;
        }
        if (p != end) {
            std::memcpy(out, &byte_[*p], sizeof(Entry));
            out += byte_[*p].length;
        }
        return {out_.get(), static_cast<std::size_t>(out - out_.get())};
    }
    // Each step reads a character of one or two bytes (the ASCII ones and U+0080-U+07FF: nearly
    // all text) without a branch on which; anything else takes the long way.
    while (p != end) {
        const unsigned lead = p[0];
        const bool two = lead >= 0x80U;
        if (two && (lead < 0xC2U || lead >= 0xE0U || end - p < 2 || !utf8::is_continuation(p[1]))) {
            const Step step = map_other(p, end, out);
            p = step.p;
            out = step.out;
            continue;
        }
        const char32_t c = two ? utf8::decode_two(static_cast<unsigned char>(lead), p[1]) : lead;
        std::memcpy(out, &chars_[c], sizeof(Entry));
        out += chars_[c].length;
        p += two ? 2 : 1;
    }
    return {out_.get(), static_cast<std::size_t>(out - out_.get())};
}

} // namespace nimbra::varnolite_stream
