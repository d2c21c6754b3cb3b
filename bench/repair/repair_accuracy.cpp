// How well the word-by-word repair and the whole-text --auto conversion repair real sentences,
// counted word by word. The sentences come from build_corpus.py (Ukrainian and English lines);
// each is tried as it is, typed in the wrong layout as a whole, and typed so in its first or its
// second half. Typing in the wrong layout is what the same keys give: a Ukrainian line typed on
// the English layout keeps its Latin words (they came out right), an English line typed on the
// Ukrainian layout has every word retyped.
//
// Usage: repair_accuracy CORPUS_DIR [MISSES_FILE]

#include "layout_pair.h"
#include "repairer.h"
#include "xkb_keys.h"
#include "utf8.h"
#include "varnolite_convertor.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nimbra;
using repair::LayoutPair;

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

bool has_latin(const std::string& word) {
    for (const char c : word) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return true;
        }
    }
    return false;
}

// The word as the keys meant for it give it on the other layout.
std::string typed_wrong(const LayoutPair& pair, LayoutPair::Side meant, const std::string& word) {
    if (meant == LayoutPair::Side::second && has_latin(word)) {
        return word;
    }
    return utf8::encode(pair.retype(meant, utf8::decode(word)));
}

struct Tally {
    std::size_t garbled = 0;
    std::size_t repaired = 0;
    std::size_t correct = 0;
    std::size_t altered = 0;
    std::size_t lines = 0;
    std::size_t lines_right = 0;

    void count(const std::vector<std::string>& expected, const std::vector<std::string>& input,
               const std::vector<std::string>& output) {
        ++lines;
        lines_right += output == expected ? 1 : 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool got = i < output.size() && output[i] == expected[i];
            if (input[i] != expected[i]) {
                ++garbled;
                repaired += got ? 1 : 0;
            } else {
                ++correct;
                altered += got ? 0 : 1;
            }
        }
    }

    static double percent(std::size_t part, std::size_t whole) {
        return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    }

    void print(const char* name) const {
        std::printf("%-8s garbled words repaired %6.2f %% (%zu of %zu), correct words altered "
                    "%5.2f %% (%zu of %zu), lines exactly right %6.2f %% (%zu of %zu)\n",
                    name, percent(repaired, garbled), repaired, garbled, percent(altered, correct),
                    altered, correct, percent(lines_right, lines), lines_right, lines);
    }
};

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: repair_accuracy CORPUS_DIR [MISSES_FILE]\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream misses;
    if (argc > 2) {
        misses.open(argv[2]);
    }
    const repair::Repairer repairer =
        repair::Repairer::open(keyboard::keys_of(keyboard::parse_layout_list("us,ua")));
    const LayoutPair& pair = repairer.pairs().front();
    Tally smart;
    Tally automatic;
    const char* const shape_names[] = {"correct lines", "whole lines garbled", "first half garbled",
                                       "second half garbled"};
    Tally by_shape[2][4]; // --smart by language (uk, en) and shape
    std::size_t bytes = 0;
    double seconds = 0;
    for (const auto& [file, meant] : {std::pair{"uk.txt", LayoutPair::Side::second},
                                      std::pair{"en.txt", LayoutPair::Side::first}}) {
        for (const std::string& line : read_lines(dir + "/" + file)) {
            const std::vector<std::string> expected = words_of(line);
            const std::size_t half = expected.size() / 2;
            const std::vector<std::pair<std::size_t, std::size_t>> shapes = {
                {0, 0}, {0, expected.size()}, {0, half}, {half, expected.size()}};
            for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
                const auto& [from, to] = shapes[shape];
                std::vector<std::string> input = expected;
                for (std::size_t i = from; i < to; ++i) {
                    input[i] = typed_wrong(pair, meant, input[i]);
                }
                const std::string text = joined(input);
                const auto start = std::chrono::steady_clock::now();
                const std::string repaired = repairer.repair(text);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                               .count();
                bytes += text.size();
                const std::string whole = varnolite_convertor::get_text_utf8(
                    text, varnolite_convertor::detect_direction_utf8(text));
                smart.count(expected, input, words_of(repaired));
                by_shape[meant == LayoutPair::Side::second ? 0 : 1][shape].count(
                    expected, input, words_of(repaired));
                automatic.count(expected, input, words_of(whole));
                if (misses.is_open() && repaired != line) {
                    misses << "in:  " << text << "\nout: " << repaired << "\nwant:" << line
                           << "\n\n";
                }
            }
        }
    }
    smart.print("--smart");
    automatic.print("--auto");
    for (int language = 0; language < 2; ++language) {
        for (int shape = 0; shape < 4; ++shape) {
            std::printf("  %s, %s:\n", language == 0 ? "Ukrainian" : "English", shape_names[shape]);
            by_shape[language][shape].print("--smart");
        }
    }
    std::printf("--smart  %.1f MB/s over the corpus lines (%zu bytes, one call a line)\n",
                bytes / seconds / 1e6, bytes);
    return 0;
}
