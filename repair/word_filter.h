#pragma once
// A set of words kept as a blocked Bloom filter: each word sets a few bits of one 64-byte block,
// so asking about a word reads one cache line. It may answer yes for a word never added (about
// one in a thousand at the size chosen here), never no for one that was.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace nimbra::repair {

// The hash the filter keys on, of a word's characters (as the caller has folded them) and a
// small number the caller tells words apart by as well (how it was written).
std::uint64_t word_hash(std::u32string_view word, unsigned kind = 0) noexcept;

class WordFilter {
public:
    static constexpr std::size_t block_words = 8; // 64-bit words a block
    static constexpr std::size_t bits_per_word_added = 16;
    // A second, smaller filter of the same words, keyed by `recheck(hash)`, confirms what the
    // first says yes to: a word asked many ways over (each form one slip away) then hardly ever
    // finds one that was never added.
    static constexpr std::size_t check_bits_per_word_added = 8;
    static std::uint64_t recheck(std::uint64_t hash) noexcept;

    // The filter's blocks, built here for the hashes of all `parts`; as a check filter, for
    // `recheck` of each.
    static std::vector<std::uint64_t>
    build(std::initializer_list<std::span<const std::uint64_t>> parts, bool check = false);

    WordFilter() = default;
    // Over blocks held elsewhere (a mapped cache file): a whole number of blocks.
    explicit WordFilter(std::span<const std::uint64_t> blocks) noexcept : blocks_(blocks) {}

    bool contains(std::uint64_t hash) const noexcept;

private:
    std::span<const std::uint64_t> blocks_;
};

} // namespace nimbra::repair
