#pragma once
// How plausible a string of letters is as a word of a language: the log-probabilities of each
// letter after the two before it, counted over the dictionary's word forms. It judges words no
// dictionary holds.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::repair {

class LetterModel {
public:
    // The letters it tells apart: the language's letters (folded); every other character is one
    // symbol more, and the word's edges another.
    explicit LetterModel(std::u32string letters, std::span<const float> table = {});

    // Symbols (letters + 2) cubed: the size of the table.
    std::size_t table_size() const noexcept;

    // Counting: adds the word's letter triples; adds what another model of the same letters
    // has counted.
    void count(std::u32string_view word);
    void add(const LetterModel& other);
    // The table of log-probabilities from what has been counted.
    std::vector<float> table() const;

    // The mean log-probability of the word's letters, edges included (higher is more plausible).
    float score(std::u32string_view word) const noexcept;

private:
    std::size_t symbol(char32_t c) const noexcept;
    template <class Each> void for_triples(std::u32string_view word, Each each) const;

    // Symbols of the characters below dense_limit, the others found in letters_.
    static constexpr char32_t dense_limit = 0x500;
    std::u32string letters_;
    std::size_t symbols_;
    std::vector<unsigned char> dense_;
    std::vector<double> counts_;
    std::span<const float> table_;
};

} // namespace nimbra::repair
