#include "conversion/varnolite_stream.h"

#include "conversion/utf8.h"

#include <array>
#include <bit>
#include <cstring>

namespace nimbra::varnolite_stream {

namespace {

// Where the last of a pair entry's eight bytes (their length) sits in it as a number.
constexpr int pair_length_shift = std::endian::native == std::endian::little ? 56 : 0;

// Bytes that one step of the pair loop takes: four pairs.
constexpr std::size_t pair_block = 8;

// The pair table's index of the two bytes at `p`: the first byte low, as the table is built.
inline unsigned pair_index(const unsigned char* p) noexcept {
    return p[0] | static_cast<unsigned>(p[1]) << 8;
}

// Writes the result of the two bytes at `p` (one fixed-size copy of their entry) and returns the
// end of what it wrote.
inline char* put_pair(const std::uint64_t* pairs, const unsigned char* p, char* out) noexcept {
    const std::uint64_t pair = pairs[pair_index(p)];
    std::memcpy(out, &pair, sizeof pair);
    return out + (pair >> pair_length_shift & 0xFFU);
}

// The result of the eight bytes at `p`, as four pairs.
inline char* put_block(const std::uint64_t* pairs, const unsigned char* p, char* out) noexcept {
    out = put_pair(pairs, p, out);
    out = put_pair(pairs, p + 2, out);
    out = put_pair(pairs, p + 4, out);
    return put_pair(pairs, p + 6, out);
}

// The eight bytes of a pair entry that hold `length`, its last.
constexpr std::uint64_t length_part(unsigned length) noexcept {
    return std::uint64_t{length} << pair_length_shift;
}

// `bytes` moved `count` places later in memory.
constexpr std::uint64_t later_by(std::uint64_t bytes, unsigned count) noexcept {
    return std::endian::native == std::endian::little ? bytes << 8 * count : bytes >> 8 * count;
}

// A byte's result as the first of a pair entry's eight bytes, zero after it (a Short is zero past
// its length).
std::uint64_t image_of(const utf8::Short& result) noexcept {
    std::uint64_t image = 0;
    std::memcpy(&image, result.bytes, sizeof result.bytes);
    return image;
}

} // namespace

// The results come from the convertor's own lookup, built at compile time, so the two cannot
// disagree; only the table of byte pairs is built here, once in each run of the program, each
// entry from the two bytes' results as whole numbers: the second moved past the first.
LayoutMapper::LayoutMapper(std::string_view mode) : lookup_(varnolite_convertor::lookup_for(mode)) {
    if (lookup_ == nullptr || !lookup_->ascii_keys_only()) {
        return;
    }
    std::array<std::uint64_t, 0x100> images{};
    std::array<unsigned, 0x100> lengths{};
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        const utf8::Short& result = lookup_->byte_utf8(static_cast<unsigned char>(byte));
        images[byte] = image_of(result);
        lengths[byte] = result.length;
    }
    pairs_ = std::make_unique_for_overwrite<std::uint64_t[]>(0x10000);
    for (unsigned second = 0; second < 0x100; ++second) {
        // The second result after a first of each length (one to three bytes).
        const std::array<std::uint64_t, 4> after = {0, later_by(images[second], 1),
                                                    later_by(images[second], 2),
                                                    later_by(images[second], 3)};
        std::uint64_t* const row = &pairs_[second << 8];
        for (unsigned first = 0; first < 0x100; ++first) {
            row[first] = images[first] | after[lengths[first]] |
                         length_part(lengths[first] + lengths[second]);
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
    if (const char32_t result = (*lookup_)(c); result != c) {
        out = utf8::encode_to(result, out);
    } else {
        std::memcpy(out, p, length);
        out += length;
    }
    p += length;
    return {p, out};
}

// Fast path for a table whose keys are all ASCII (English to Ukrainian): no character is
// decoded. The bytes go eight at a time as four byte pairs, each pair's result one entry of the
// table of all byte pairs written with one eight-byte copy, with no branch on the text; a pair
// may hold the ends of two characters, since every byte maps alone. The last bytes go in pairs,
// and an odd last byte alone.
char* LayoutMapper::map_ascii_keys(const unsigned char* p, const unsigned char* end,
                                   char* out) const {
    // A local copy of the table's address: the writes through `out` cannot change it.
    const std::uint64_t* const pairs = pairs_.get();
    for (; static_cast<std::size_t>(end - p) >= pair_block; p += pair_block) {
        out = put_block(pairs, p, out);
    }
    for (; end - p >= 2; p += 2) {
        out = put_pair(pairs, p, out);
    }
    if (p != end) {
        const auto& entry = lookup_->byte_utf8(*p);
        std::memcpy(out, &entry, sizeof entry);
        out += entry.length;
    }
    return out;
}

// One pass over the bytes into a buffer sized for the longest result (three bytes for every
// byte, plus room for one fixed-size copy), where each character of one or two bytes is a table
// entry written with one fixed-size copy.
std::string_view LayoutMapper::map(std::string_view text) {
    if (lookup_ == nullptr) {
        return text;
    }
    reserve(3 * text.size() + sizeof(std::uint64_t));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    char* out = out_.get();
    if (pairs_ != nullptr) {
        out = map_ascii_keys(p, end, out);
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
        const auto& entry = lookup_->utf8(c);
        std::memcpy(out, &entry, sizeof entry);
        out += entry.length;
        p += two ? 2 : 1;
    }
    return {out_.get(), static_cast<std::size_t>(out - out_.get())};
}

} // namespace nimbra::varnolite_stream
