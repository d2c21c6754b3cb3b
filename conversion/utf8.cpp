#include "utf8.h"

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

// Walks `bytes`; returns the offset of the first bad byte (npos if none) and counts the
// characters before it into `characters`.
std::size_t scan(std::string_view bytes, std::size_t& characters) noexcept {
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 8 && ascii_block(data + i)) {
            i += 8;
            count += 8;
            continue;
        }
        const std::size_t length = sequence_length(data + i, size - i);
        if (length == 0) {
            characters = count;
            return i;
        }
        i += length;
        ++count;
    }
    characters = count;
    return npos;
}

} // namespace

InvalidUtf8::InvalidUtf8(std::size_t offset)
    : std::runtime_error("invalid UTF-8 at byte offset " + std::to_string(offset)),
      offset_(offset) {}

std::size_t find_invalid(std::string_view bytes) noexcept {
    std::size_t characters = 0;
    return scan(bytes, characters);
}

std::size_t count_code_points(std::string_view bytes) noexcept {
    std::size_t count = 0;
    for (const char byte : bytes) {
        count += is_continuation(static_cast<unsigned char>(byte)) ? 0 : 1;
    }
    return count;
}

std::u32string decode(std::string_view bytes) {
    std::size_t characters = 0;
    if (const std::size_t bad = scan(bytes, characters); bad != npos) {
        throw InvalidUtf8(bad);
    }
    std::u32string text(characters, U'\0');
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
        const unsigned char lead = *p;
        const std::size_t length = lead < 0x80U ? 1 : lead < 0xE0U ? 2 : lead < 0xF0U ? 3 : 4;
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
