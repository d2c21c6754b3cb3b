// How well the word-by-word repair and the whole-text --auto conversion repair real sentences,
// counted word by word. The sentences come from build_corpus.py (Ukrainian and English lines);
// each is tried as it is, typed in the wrong layout as a whole, and typed so in its first or its
// second half. Typing in the wrong layout is what the same keys give: a Ukrainian line typed on
// the English layout keeps its Latin words (they came out right), an English line typed on the
// Ukrainian layout has every word retyped.
//
// The layouts are those of --layouts (us,ua by default), their key pairs read from
// xkeyboard-config; CORPUS_DIR holds a file of lines for each language (en.txt, uk.txt, ru.txt).
// With --switching, the user switches layout for the Latin names in a line of the other
// language, so that in its garbled stretch they come out in the wrong script ("Вуишфт" for
// "Debian"). With --slips, about a third of the words carry one slip of the fingers as they are
// typed on the layout they are meant in (two neighbouring keys swapped, a key dropped or doubled,
// or the key beside it on its row pressed instead, the rows as XKB's keymap gives them): the
// slipped word is what the repair must give back, in the right layout, the slip kept. Slipped
// words are counted apart too. --inputs writes the garbled lines, and --outputs counts another
// program's repairs of them (one line each, in the same order) instead of this build's.
// --word-misses writes each word got wrong on a line of its own, tab-separated: the corpus's
// language, the line's shape, "garbled" or "correct", "slipped" or "clean", the word as typed, as
// repaired and as wanted, and the line as typed; to sort and count the misses by their causes.
//
// Usage: repair_accuracy [--layouts LIST] [--switching] [--slips] [--inputs FILE | --outputs FILE]
//                        [--word-misses FILE] CORPUS_DIR [MISSES_FILE]

#include "conversion/utf8.h"
#include "conversion/varnolite_convertor.h"
#include "keyboard/layout_names.h"
#include "keyboard/xkb_keys.h"
#include "repair/layout_pair.h"
#include "repair/repairer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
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

// The word as the keys meant for it give it on the other layout. In a line of the second
// language, a Latin word comes out right; unless the user switches layout for it (`switching`),
// which, on the wrong layout already, types it on the second one.
std::string typed_wrong(const LayoutPair& pair, LayoutPair::Side meant, const std::string& word,
                        bool switching) {
    if (meant == LayoutPair::Side::second && has_latin(word)) {
        return switching ? utf8::encode(pair.retype(LayoutPair::Side::first, utf8::decode(word)))
                         : word;
    }
    return utf8::encode(pair.retype(meant, utf8::decode(word)));
}

// The letter keys' rows by X keycode, as evdev numbers them: the keys from Q, from A and from Z to
// the end of their rows. Which character each gives comes from the keymap.
constexpr std::array<std::pair<std::size_t, std::size_t>, 3> letter_rows = {
    {{24, 35}, {38, 48}, {52, 61}}};

class Slipper {
public:
    Slipper(const repair::KeyboardLayouts& layouts, std::uint32_t seed)
        : layouts_(layouts), random_(seed) {}

    // The word as typed with one slip on `layout` about a third of the time, else as it is.
    std::string slip(std::size_t layout, const std::string& word) {
        std::u32string text = utf8::decode(word);
        std::vector<std::size_t> letters; // where the letters on a key of a letter row are
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (key_of(layout, text[i])) {
                letters.push_back(i);
            }
        }
        if (letters.size() < 2 || std::uniform_int_distribution<int>(0, 2)(random_) != 0) {
            return word;
        }
        const std::size_t at =
            letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random_)];
        switch (std::uniform_int_distribution<int>(0, 3)(random_)) {
        case 0: // two neighbouring keys swapped
            if (at + 1 < text.size() && key_of(layout, text[at + 1]) && text[at] != text[at + 1]) {
                std::swap(text[at], text[at + 1]);
            } else if (at > 0 && key_of(layout, text[at - 1]) && text[at] != text[at - 1]) {
                std::swap(text[at], text[at - 1]);
            } else {
                return word;
            }
            break;
        case 1: // a key dropped
            text.erase(at, 1);
            break;
        case 2: // a key doubled
            text.insert(at, 1, text[at]);
            break;
        default: { // the key beside it on its row
            const auto [key, level] = *key_of(layout, text[at]);
            std::vector<char32_t> beside;
            for (const std::size_t other : {key - 1, key + 1}) {
                const char32_t c = layouts_.at(layout, other, level);
                if (same_row(key, other) && c != 0 && key_of(layout, c)) {
                    beside.push_back(c);
                }
            }
            if (beside.empty()) {
                return word;
            }
            text[at] =
                beside[std::uniform_int_distribution<std::size_t>(0, beside.size() - 1)(random_)];
        }
        }
        return utf8::encode(text);
    }

private:
    static bool same_row(std::size_t a, std::size_t b) {
        for (const auto& [first, last] : letter_rows) {
            if (a >= first && a <= last) {
                return b >= first && b <= last;
            }
        }
        return false;
    }
    // The key of a letter row and the level that give `c` on `layout`, if one does.
    std::optional<std::pair<std::size_t, std::size_t>> key_of(std::size_t layout,
                                                              char32_t c) const {
        const bool letter =
            (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0x400 && c <= 0x4FF);
        if (!letter) {
            return std::nullopt;
        }
        for (const auto& [first, last] : letter_rows) {
            for (std::size_t key = first; key <= last; ++key) {
                for (std::size_t level = 0; level < 2; ++level) {
                    if (layouts_.at(layout, key, level) == c) {
                        return std::pair{key, level};
                    }
                }
            }
        }
        return std::nullopt;
    }

    const repair::KeyboardLayouts& layouts_;
    std::mt19937 random_;
};

struct Tally {
    std::size_t garbled = 0;
    std::size_t repaired = 0;
    std::size_t correct = 0;
    std::size_t altered = 0;
    std::size_t lines = 0;
    std::size_t lines_right = 0;
    // Of the words that carry a slip.
    std::size_t slipped_garbled = 0;
    std::size_t slipped_repaired = 0;
    std::size_t slipped_correct = 0;
    std::size_t slipped_altered = 0;

    // `clean`: each word as meant, before any slip.
    void count(const std::vector<std::string>& expected, const std::vector<std::string>& input,
               const std::vector<std::string>& output, const std::vector<std::string>& clean) {
        ++lines;
        lines_right += output == expected ? 1 : 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const bool got = i < output.size() && output[i] == expected[i];
            const bool slipped = expected[i] != clean[i];
            if (input[i] != expected[i]) {
                ++garbled;
                repaired += got ? 1 : 0;
                slipped_garbled += slipped ? 1 : 0;
                slipped_repaired += slipped && got ? 1 : 0;
            } else {
                ++correct;
                altered += got ? 0 : 1;
                slipped_correct += slipped ? 1 : 0;
                slipped_altered += slipped && !got ? 1 : 0;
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
        if (slipped_garbled + slipped_correct > 0) {
            const std::size_t clean_garbled = garbled - slipped_garbled;
            const std::size_t clean_correct = correct - slipped_correct;
            std::printf("%-8s   slipped: garbled repaired %6.2f %% (%zu of %zu), correct altered "
                        "%5.2f %% (%zu of %zu)\n",
                        "", percent(slipped_repaired, slipped_garbled), slipped_repaired,
                        slipped_garbled, percent(slipped_altered, slipped_correct), slipped_altered,
                        slipped_correct);
            std::printf("%-8s   clean:   garbled repaired %6.2f %% (%zu of %zu), correct altered "
                        "%5.2f %% (%zu of %zu)\n",
                        "", percent(repaired - slipped_repaired, clean_garbled),
                        repaired - slipped_repaired, clean_garbled,
                        percent(altered - slipped_altered, clean_correct),
                        altered - slipped_altered, clean_correct);
        }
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

struct Arguments {
    std::string layouts = "us,ua";
    bool switching = false;
    bool slips = false;
    std::string inputs;  // where to write the garbled lines
    std::string outputs; // the repairs of another program, to count instead
    std::string word_misses;
    std::string dir;
    std::string misses;
};

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--layouts" || arg == "--inputs" || arg == "--outputs" ||
             arg == "--word-misses") &&
            i + 1 < argc) {
            (arg == "--layouts"   ? args.layouts
             : arg == "--inputs"  ? args.inputs
             : arg == "--outputs" ? args.outputs
                                  : args.word_misses) = argv[++i];
        } else if (arg == "--switching") {
            args.switching = true;
        } else if (arg == "--slips") {
            args.slips = true;
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.empty() || rest.size() > 2) {
        std::cerr
            << "usage: repair_accuracy [--layouts us,ua] [--switching] [--slips] [--inputs FILE | "
               "--outputs FILE] [--word-misses FILE] CORPUS_DIR [MISSES_FILE]\n";
        return 2;
    }
    args.dir = rest[0];
    std::ofstream misses;
    if (rest.size() > 1) {
        misses.open(rest[1]);
    }
    std::ofstream inputs;
    if (!args.inputs.empty()) {
        inputs.open(args.inputs);
    }
    std::ofstream word_misses;
    if (!args.word_misses.empty()) {
        word_misses.open(args.word_misses);
    }
    std::ifstream outputs;
    if (!args.outputs.empty()) {
        outputs.open(args.outputs);
    }
    const repair::KeyboardLayouts layouts =
        keyboard::keys_of(keyboard::parse_layout_list(args.layouts));
    const repair::Repairer repairer = repair::Repairer::open(layouts);
    // The lines of each language meant on a layout of the pairs: a Cyrillic language's lines typed
    // on the Latin layout, the Latin language's lines typed on the first other layout.
    struct Corpus {
        std::string code;
        const LayoutPair* pair;
        LayoutPair::Side meant;
    };
    std::vector<Corpus> corpora;
    for (const LayoutPair& pair : repairer.pairs()) {
        corpora.push_back(
            {pair.language(LayoutPair::Side::second).code, &pair, LayoutPair::Side::second});
    }
    corpora.push_back({repairer.pairs().front().language(LayoutPair::Side::first).code,
                       &repairer.pairs().front(), LayoutPair::Side::first});
    Tally smart;
    Tally automatic;
    const char* const shape_names[] = {"correct lines", "whole lines garbled", "first half garbled",
                                       "second half garbled"};
    std::vector<std::array<Tally, 4>> by_shape(corpora.size());
    std::vector<Tally> by_language(corpora.size());
    std::size_t bytes = 0;
    double seconds = 0;
    Slipper slipper(layouts, 31);
    const auto layout_named = [&](const std::string& name) {
        return static_cast<std::size_t>(
            std::find(layouts.names.begin(), layouts.names.end(), name) - layouts.names.begin());
    };
    for (std::size_t c = 0; c < corpora.size(); ++c) {
        const auto& [code, pair, meant] = corpora[c];
        const std::string path = args.dir + "/" + code + ".txt";
        if (!std::ifstream(path)) {
            continue;
        }
        const std::size_t meant_layout = layout_named(pair->name(meant));
        for (const std::string& clean_line : read_lines(path)) {
            const std::vector<std::string> clean = words_of(clean_line);
            std::vector<std::string> expected = clean;
            if (args.slips) {
                for (std::string& word : expected) {
                    // A Latin word in a line of the other language is typed on the Latin layout.
                    const bool latin = meant == LayoutPair::Side::second && has_latin(word);
                    word = slipper.slip(latin ? layout_named(pair->name(LayoutPair::Side::first))
                                              : meant_layout,
                                        word);
                }
            }
            const std::string line = joined(expected);
            const std::size_t half = expected.size() / 2;
            const std::vector<std::pair<std::size_t, std::size_t>> shapes = {
                {0, 0}, {0, expected.size()}, {0, half}, {half, expected.size()}};
            for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
                const auto& [from, to] = shapes[shape];
                std::vector<std::string> input = expected;
                for (std::size_t i = from; i < to; ++i) {
                    input[i] = typed_wrong(*pair, meant, input[i], args.switching);
                }
                const std::string text = joined(input);
                std::string repaired;
                if (outputs.is_open()) {
                    std::getline(outputs, repaired);
                } else {
                    const auto start = std::chrono::steady_clock::now();
                    repaired = repairer.repair(text);
                    seconds +=
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
                }
                if (inputs.is_open()) {
                    inputs << text << '\n';
                }
                bytes += text.size();
                const std::string whole = varnolite_convertor::get_text_utf8(
                    text, varnolite_convertor::detect_direction_utf8(text));
                smart.count(expected, input, words_of(repaired), clean);
                by_shape[c][shape].count(expected, input, words_of(repaired), clean);
                by_language[c].count(expected, input, words_of(repaired), clean);
                automatic.count(expected, input, words_of(whole), clean);
                if (word_misses.is_open() && repaired != line) {
                    const std::vector<std::string> got = words_of(repaired);
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        if (i < got.size() && got[i] == expected[i]) {
                            continue;
                        }
                        word_misses << code << '\t' << shape << '\t'
                                    << (input[i] != expected[i] ? "garbled" : "correct") << '\t'
                                    << (expected[i] != clean[i] ? "slipped" : "clean") << '\t'
                                    << input[i] << '\t' << (i < got.size() ? got[i] : "") << '\t'
                                    << expected[i] << '\t' << text << '\n';
                    }
                }
                if (misses.is_open() && repaired != line) {
                    misses << "in:  " << text << "\nout: " << repaired << "\nwant:" << line
                           << "\n\n";
                }
            }
        }
    }
    std::printf("layouts %s, %s%s\n", args.layouts.c_str(),
                args.switching ? "names typed on the other layout (the user switches for them)"
                               : "names as typed",
                args.slips ? ", a slip in about a third of the words" : "");
    smart.print("--smart");
    automatic.print("--auto");
    for (std::size_t c = 0; c < corpora.size(); ++c) {
        if (by_language[c].lines == 0) {
            continue;
        }
        std::printf(" %s lines typed on %s:\n", corpora[c].code.c_str(),
                    corpora[c].pair->name(LayoutPair::other(corpora[c].meant)).c_str());
        by_language[c].print("--smart");
        for (int shape = 0; shape < 4; ++shape) {
            std::printf("  %s:\n", shape_names[shape]);
            by_shape[c][shape].print("--smart");
        }
    }
    if (seconds > 0) {
        std::printf("--smart  %.1f MB/s over the corpus lines (%zu bytes, one call a line)\n",
                    bytes / seconds / 1e6, bytes);
    }
    return 0;
}
