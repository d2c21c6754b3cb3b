#include "repair/letter_model.h"

#include "repair/language.h"

#include <cmath>

namespace nimbra::repair {

namespace {

constexpr std::size_t edge = 0;

} // namespace

LetterModel::LetterModel(std::u32string letters, std::span<const float> table)
    : letters_(std::move(letters)), symbols_(letters_.size() + 2), dense_(dense_limit),
      table_(table) {
    for (char32_t c = 0; c < dense_limit; ++c) {
        const std::size_t at = letters_.find(fold(c));
        dense_[c] = static_cast<unsigned char>(at == std::u32string::npos ? symbols_ - 1 : at + 1);
    }
}

std::size_t LetterModel::table_size() const noexcept {
    return symbols_ * symbols_ * symbols_;
}

std::size_t LetterModel::symbol(char32_t c) const noexcept {
    if (c < dense_limit) {
        return dense_[c];
    }
    const std::size_t at = letters_.find(fold(c));
    return at == std::u32string::npos ? symbols_ - 1 : at + 1;
}

template <class Each> void LetterModel::for_triples(std::u32string_view word, Each each) const {
    std::size_t a = edge;
    std::size_t b = edge;
    for (std::size_t i = 0; i <= word.size(); ++i) {
        const std::size_t c = i < word.size() ? symbol(word[i]) : edge;
        each((a * symbols_ + b) * symbols_ + c);
        a = b;
        b = c;
    }
}

void LetterModel::count(std::u32string_view word) {
    if (counts_.empty()) {
        counts_.assign(table_size(), 0.0);
    }
    for_triples(word, [&](std::size_t at) { counts_[at] += 1.0; });
}

void LetterModel::add(const LetterModel& other) {
    if (counts_.empty()) {
        counts_.assign(table_size(), 0.0);
    }
    for (std::size_t i = 0; i < other.counts_.size() && i < counts_.size(); ++i) {
        counts_[i] += other.counts_[i];
    }
}

// Each letter's probability after its two: add-half smoothing over the symbols.
std::vector<float> LetterModel::table() const {
    std::vector<float> result(table_size());
    for (std::size_t context = 0; context < symbols_ * symbols_; ++context) {
        double total = 0;
        for (std::size_t c = 0; c < symbols_; ++c) {
            total += counts_.empty() ? 0.0 : counts_[context * symbols_ + c];
        }
        for (std::size_t c = 0; c < symbols_; ++c) {
            const double n = counts_.empty() ? 0.0 : counts_[context * symbols_ + c];
            result[context * symbols_ + c] = static_cast<float>(
                std::log((n + 0.5) / (total + 0.5 * static_cast<double>(symbols_))));
        }
    }
    return result;
}

float LetterModel::score(std::u32string_view word) const noexcept {
    if (table_.size() != table_size()) {
        return 0.0F;
    }
    float sum = 0;
    for_triples(word, [&](std::size_t at) { sum += table_[at]; });
    return sum / static_cast<float>(word.size() + 1);
}

} // namespace nimbra::repair
