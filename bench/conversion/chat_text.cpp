#include "bench/conversion/chat_text.h"

#include <array>
#include <random>
#include <string_view>

namespace nimbra::bench {

std::string chat_text(std::size_t bytes) {
    static constexpr std::array<std::string_view, 24> words = {
        "ghbdsn", "cdsn",  "hello", "world", "ok",     "lol",     "thanks", "see",
        "you",    "soon",  "yes",   "no",    "привіт", "дякую",   "добре",  "так",
        "ні",     "котик", "сонце", "кава",  "привет", "спасибо", "хорошо", "руддщ"};
    std::mt19937 random(20250601);
    std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> run(1, 15);
    std::uniform_int_distribution<int> line_words(2, 12);

    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const int count = line_words(random);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                text += ' ';
            }
            text += words[word(random)];
            if (percent(random) < 30) {
                text.append(run(random), ')');
            }
        }
        text += '\n';
    }
    return text;
}

} // namespace nimbra::bench
