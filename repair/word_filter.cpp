#include "repair/word_filter.h"

namespace nimbra::repair {

namespace {

constexpr int probes = 7; // bits a word sets in its block, 9 bits of hash each

std::uint64_t mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::size_t block_of(std::uint64_t hash, std::size_t blocks) noexcept {
    return static_cast<std::size_t>(hash % blocks);
}

// Calls `bit(word, mask)` for each bit the word sets in its block.
template <class Bit> void for_bits(std::uint64_t hash, Bit bit) {
    std::uint64_t bits = mix(hash);
    for (int i = 0; i < probes; ++i, bits >>= 9) {
        const unsigned position = bits & 0x1FFU;
        bit(position >> 6, std::uint64_t{1} << (position & 63U));
    }
}

} // namespace

std::uint64_t word_hash(std::u32string_view word, unsigned kind) noexcept {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char32_t c : word) {
        hash = (hash ^ c) * 0x100000001B3ULL;
    }
    return mix(hash ^ word.size() ^ std::uint64_t{kind} << 56);
}

std::uint64_t WordFilter::recheck(std::uint64_t hash) noexcept {
    return mix(hash ^ 0x6A09E667F3BCC909ULL);
}

std::vector<std::uint64_t>
WordFilter::build(std::initializer_list<std::span<const std::uint64_t>> parts, bool check) {
    std::size_t count = 0;
    for (const auto& hashes : parts) {
        count += hashes.size();
    }
    const std::size_t blocks =
        count * (check ? check_bits_per_word_added : bits_per_word_added) / 512 + 1;
    std::vector<std::uint64_t> words(blocks * block_words);
    for (const auto& hashes : parts) {
        for (const std::uint64_t added : hashes) {
            const std::uint64_t hash = check ? recheck(added) : added;
            std::uint64_t* block = &words[block_of(hash, blocks) * block_words];
            for_bits(hash, [&](unsigned word, std::uint64_t mask) { block[word] |= mask; });
        }
    }
    return words;
}

bool WordFilter::contains(std::uint64_t hash) const noexcept {
    const std::size_t blocks = blocks_.size() / block_words;
    if (blocks == 0) {
        return false;
    }
    const std::uint64_t* block = &blocks_[block_of(hash, blocks) * block_words];
    bool all = true;
    for_bits(hash, [&](unsigned word, std::uint64_t mask) { all = all && (block[word] & mask); });
    return all;
}

} // namespace nimbra::repair
