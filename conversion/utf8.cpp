#include "conversion/utf8.h"

#include "conversion/unit_scan.h"

#include <cstring>

namespace nimbra::utf8 {

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080U;

// Whether the eight bytes at `p` are all ASCII.
inline bool ascii_block(const unsigned char* p) noexcept {
    std::uint64_t block;
    std::memcpy(&block, p, sizeof block);
    return (block & high_bits) == 0;
}

// Character by character from `i` (a character boundary) to at least `stop`: the offset of the
// first bad byte, or where it stopped (at most `stop` + 3) with `bad` false.
std::size_t check_characters(const unsigned char* data, std::size_t size, std::size_t i,
                             std::size_t stop, bool& bad) noexcept {
    while (i < stop) {
        const std::size_t length = sequence_length(data + i, size - i);
        if (length == 0) {
            bad = true;
            return i;
        }
        i += length;
    }
    bad = false;
    return i;
}

// Three masks of 64 bytes: bytes of 0x80 and above, continuation bytes (0x80 to 0xBF), and lead
// bytes of two-byte characters (0xC2 to 0xDF). Bit i is byte i.
struct Classes {
    std::uint64_t high = 0;
    std::uint64_t continuation = 0;
    std::uint64_t lead2 = 0;
};

inline Classes classify64(const unsigned char* p) noexcept {
    Classes classes;
    for (int k = 0; k < 4; ++k) {
        const unit_scan::Utf8Classes16 part = unit_scan::utf8_classes16(p + 16 * k);
        classes.high |= std::uint64_t{part.high} << 16 * k;
        classes.continuation |= std::uint64_t{part.continuation} << 16 * k;
        classes.lead2 |= std::uint64_t{part.lead2} << 16 * k;
    }
    return classes;
}

} // namespace

InvalidUtf8::InvalidUtf8(std::size_t offset)
    : std::runtime_error("invalid UTF-8 at byte offset " + std::to_string(offset)),
      offset_(offset) {}

// 64 bytes at a time: a block of ASCII and two-byte characters only is well-formed exactly when
// every continuation byte follows a two-byte lead and every such lead is followed by one (the
// lead may end the block before). Any other block is checked character by character.
std::size_t find_invalid(std::string_view bytes) noexcept {
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    std::uint64_t carry = 0; // 1 when the byte before i is a two-byte lead still owed its second
    bool bad = false;
    while (size - i >= 64) {
        const Classes c = classify64(data + i);
        if ((c.high & ~c.continuation & ~c.lead2) == 0 &&
            c.continuation == (c.lead2 << 1 | carry)) {
            carry = c.lead2 >> 63;
            i += 64;
            continue;
        }
        i = check_characters(data, size, i - carry, i + 64, bad);
        if (bad) {
            return i;
        }
        carry = 0;
    }
    i = check_characters(data, size, i - carry, size, bad);
    return bad ? i : npos;
}

std::size_t count_code_points(std::string_view bytes) noexcept {
    std::size_t count = 0;
    for (const char byte : bytes) {
        count += is_continuation(static_cast<unsigned char>(byte)) ? 0 : 1;
    }
    return count;
}

std::u32string decode(std::string_view bytes) {
    if (const std::size_t bad = find_invalid(bytes); bad != npos) {
        throw InvalidUtf8(bad);
    }
    std::u32string text(count_code_points(bytes), U'\0');
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    char32_t* out = text.data();
    while (p != end) {
        if (end - p >= 8 && ascii_block(p)) {
            for (int k = 0; k < 8; ++k) {
                out[k] = p[k];
            }
            p += 8;
            out += 8;
            continue;
        }
        // Known to be well-formed: the lead byte alone gives the length.
        const std::size_t length = lead_length(*p);
        *out++ = decode_sequence(p, length);
        p += length;
    }
    return text;
}

std::string encode(std::u32string_view text) {
    std::size_t size = 0;
    for (const char32_t c : text) {
        size += encoded_length(c);
    }
    std::string bytes(size, '\0');
    char* out = bytes.data();
    for (const char32_t c : text) {
        out = encode_to(c, out);
    }
    return bytes;
}

} // namespace nimbra::utf8
