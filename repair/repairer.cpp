#include "repairer.h"

#include "compiled_cache.h"
#include "layout_pair.h"
#include "utf8.h"
#include "word_judge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>

namespace nimbra::repair {

namespace {

using Kind = Judgement::Kind;
using Side = LayoutPair::Side;

// Past this many different words the remembered judgements are dropped and gathered afresh.
constexpr std::size_t remembered_words = 1 << 16;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Makes the directory and the ones above it; failures show when the file is written.
void make_dirs(const std::string& dir) {
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        ::mkdir(dir.substr(0, slash).c_str(), 0755);
    }
    ::mkdir(dir.c_str(), 0755);
}

bool is_space(unsigned char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Whether the word ends with an ASCII sign: "Lenovo?", not "Lenovo" or "він".
bool ends_with_sign(std::string_view word) noexcept {
    const char c = word.back();
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return static_cast<unsigned char>(c) < 0x80 && !letter_or_digit;
}

} // namespace

// A word of a line with what was judged of it, and whether it is retyped.
struct Repairer::Word {
    std::size_t begin;
    std::size_t end;
    Judgement judgement;
    std::optional<bool> retype; // for words with letters, once settled
};

struct Repairer::State {
    // Words are looked up as they stand in the line, without a string made for each.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const noexcept {
            return std::hash<std::string_view>{}(word);
        }
    };

    LayoutPair pair;
    CompiledCache cache;
    WordJudge judge;
    mutable std::unordered_map<std::string, Judgement, WordHash, std::equal_to<>> remembered;
    mutable std::vector<Word> line_words; // kept from line to line, so as not to allocate

    State(LayoutPair layouts, CompiledCache compiled)
        : pair(std::move(layouts)), cache(std::move(compiled)),
          judge(pair, {cache.filter(0), cache.filter(1)},
                {LetterModel(pair.language(Side::first).letters, cache.model(0)),
                 LetterModel(pair.language(Side::second).letters, cache.model(1))}) {}

    const Judgement& judge_word(std::string_view word) const {
        if (const auto found = remembered.find(word); found != remembered.end()) {
            return found->second;
        }
        if (remembered.size() >= remembered_words) {
            remembered.clear();
        }
        return remembered.emplace(word, judge.judge(utf8::decode(word))).first->second;
    }
};

Repairer::Places Repairer::default_places() {
    Places places;
    const std::string dicpath = environment("DICPATH");
    if (dicpath.empty()) {
        places.dictionary_dirs = {"/usr/share/hunspell"};
    }
    for (std::size_t start = 0; start < dicpath.size();) {
        const std::size_t colon = std::min(dicpath.find(':', start), dicpath.size());
        if (colon > start) {
            places.dictionary_dirs.push_back(dicpath.substr(start, colon - start));
        }
        start = colon + 1;
    }
    if (const std::string xdg = environment("XDG_CACHE_HOME"); !xdg.empty() && xdg[0] == '/') {
        places.cache_dir = xdg + "/nimbra";
    } else if (const std::string home = environment("HOME"); !home.empty()) {
        places.cache_dir = home + "/.cache/nimbra";
    }
    return places;
}

Repairer Repairer::open() {
    return open(default_places());
}

Repairer Repairer::open(const Places& places, const std::function<void()>& before_building) {
    const LayoutPair pair = LayoutPair::english_ukrainian();
    const auto files = CompiledCache::locate(pair, places.dictionary_dirs);
    const std::string key = CompiledCache::key_of(files);
    const std::string path =
        places.cache_dir.empty()
            ? std::string()
            : places.cache_dir + "/repair-" + pair.language(Side::first).code + "-" +
                  pair.language(Side::second).code + ".cache";
    if (!path.empty()) {
        if (std::optional<CompiledCache> cached = CompiledCache::load(pair, path, key)) {
            return Repairer(std::make_shared<State>(pair, std::move(*cached)));
        }
    }
    if (before_building) {
        before_building();
    }
    CompiledCache built = CompiledCache::build(pair, files, key);
    if (!path.empty()) {
        make_dirs(places.cache_dir);
        (void)built.store(path); // without a cache file, the next run builds it again
    }
    return Repairer(std::make_shared<State>(pair, std::move(built)));
}

// Words a dictionary knows are settled first. A word judged by its letters alone goes with the
// nearest settled words typed on its layout when they agree, and is kept among settled words of
// the other layout only (a name in the other language's text). Short words, acronyms and words
// nothing tells about follow the nearest settled word typed on their layout, and are kept when
// there is none; on a line where nothing is settled the dictionaries decide them alone.
void Repairer::settle(std::vector<Word>& words) {
    // For each word, the nearest settled word typed on its layout on its left and on its right,
    // found in one pass each way (a line may hold a great many words).
    struct Nearest {
        std::vector<const Word*> left, right;
    };
    const auto nearest_settled = [&](auto settled) {
        Nearest nearest{std::vector<const Word*>(words.size()),
                        std::vector<const Word*>(words.size())};
        const auto pass = [&](std::vector<const Word*>& found, auto first, auto last) {
            std::array<const Word*, 2> seen{};
            for (auto it = first; it != last; ++it) {
                const Word& word = *it;
                const auto side = static_cast<std::size_t>(word.judgement.typed);
                found[static_cast<std::size_t>(&word - words.data())] = seen[side];
                if (word.retype && settled(word.judgement.kind)) {
                    seen[side] = &word;
                }
            }
        };
        pass(nearest.left, words.cbegin(), words.cend());
        pass(nearest.right, words.crbegin(), words.crend());
        return nearest;
    };
    const auto any = [&](auto settled) {
        return std::any_of(words.begin(), words.end(), [&](const Word& word) {
            return word.retype && settled(word.judgement.kind);
        });
    };
    const auto strong = [](Kind kind) { return kind == Kind::strong; };
    const auto decided = [](Kind kind) { return kind == Kind::strong || kind == Kind::weak; };

    for (Word& word : words) {
        if (word.judgement.kind == Kind::strong) {
            word.retype = word.judgement.retype;
        } else if (word.judgement.kind == Kind::fixed) {
            word.retype = false;
        }
    }
    const bool any_strong = any(strong);
    std::vector<std::size_t> weak;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].judgement.kind == Kind::weak) {
            weak.push_back(i);
        }
    }
    const Nearest near_strong = nearest_settled(strong);
    std::vector<bool> decisions;
    for (const std::size_t i : weak) {
        const Word* left = near_strong.left[i];
        const Word* right = near_strong.right[i];
        bool retype = words[i].judgement.retype;
        if (left != nullptr || right != nullptr) {
            const bool from_left = left != nullptr ? *left->retype : *right->retype;
            const bool from_right = right != nullptr ? *right->retype : from_left;
            retype = from_left == from_right ? from_left : retype;
        } else if (any_strong) {
            retype = false;
        }
        decisions.push_back(retype);
    }
    for (std::size_t k = 0; k < weak.size(); ++k) {
        words[weak[k]].retype = decisions[k];
    }
    const bool any_decided = any(decided);
    // Only strong and weak words count as decided, and those are all settled by now, so what
    // this loop settles changes no word's nearest.
    const Nearest near_decided = nearest_settled(decided);
    for (std::size_t i = 0; i < words.size(); ++i) {
        Word& word = words[i];
        if (word.retype || word.judgement.kind == Kind::no_letters) {
            continue;
        }
        if (word.judgement.kind == Kind::short_word && !word.judgement.known_retyped &&
            word.judgement.typed == Side::first) {
            // "N", "xz": Latin letters name things in any language, and these are no word of
            // the other one.
            word.retype = false;
            continue;
        }
        const Word* left = near_decided.left[i];
        const Word* right = near_decided.right[i];
        if (left != nullptr && right != nullptr && *left->retype != *right->retype &&
            word.judgement.known_retyped != word.judgement.known_as_typed) {
            word.retype = word.judgement.known_retyped; // neighbours differ: a dictionary tells
        } else if (left != nullptr && right != nullptr) {
            word.retype = (i - static_cast<std::size_t>(left - words.data()) <=
                           static_cast<std::size_t>(right - words.data()) - i)
                              ? *left->retype
                              : *right->retype;
        } else if (left != nullptr || right != nullptr) {
            word.retype = left != nullptr ? *left->retype : *right->retype;
        } else if (any_decided) {
            word.retype = false;
        } else {
            word.retype = word.judgement.known_retyped && !word.judgement.known_as_typed &&
                          !word.judgement.keys_only;
        }
    }
}

std::u32string Repairer::retyped(Side typed, std::u32string_view word, const Judgement& judgement,
                                 bool punctuation) const {
    std::u32string result(word);
    const LayoutPair& pair = state_->pair;
    for (std::size_t i = judgement.kept_front; i + judgement.kept_back < result.size(); ++i) {
        const char32_t c = pair.retype(typed, result[i]);
        if (!punctuation || !pair.is_letter(LayoutPair::other(typed), c)) {
            result[i] = c;
        }
    }
    return result;
}

std::string Repairer::repair(std::string_view text) const {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        repair_line(text.substr(0, end), out);
        if (end < text.size()) {
            out += '\n';
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

// Whether the next word with letters after words[i] is retyped from the layout words[i] was
// typed on. Each stretch of words without letters is walked by the one word before it only.
bool Repairer::retyped_after(const std::vector<Word>& words, std::size_t i) {
    for (std::size_t j = i + 1; j < words.size(); ++j) {
        if (words[j].judgement.kind != Kind::no_letters) {
            return words[j].retype.value_or(false) &&
                   words[j].judgement.typed == words[i].judgement.typed;
        }
    }
    return false;
}

// A word kept among retyped ones (a name: "Lenovo? він") has its letters as typed, but the
// ASCII signs after them were typed on the wrong layout like the words around it: "Lenovo,
// він". Not in addresses and paths, whose signs are their own ("/usr/share/").
void Repairer::append_with_signs_retyped(Side typed, std::string_view word,
                                         std::string& out) const {
    std::size_t tail = word.size();
    while (tail > 0 && ends_with_sign(word.substr(0, tail))) {
        --tail;
    }
    out.append(word.substr(0, tail));
    if (tail == 0 || word.substr(0, tail).find_first_of("/:@") != std::string_view::npos) {
        out.append(word.substr(tail));
        return;
    }
    const LayoutPair& pair = state_->pair;
    for (const char sign : word.substr(tail)) {
        const char32_t c = pair.retype(typed, static_cast<unsigned char>(sign));
        if (pair.is_letter(LayoutPair::other(typed), c)) {
            out += sign;
        } else {
            out += utf8::encode(std::u32string_view(&c, 1));
        }
    }
}

void Repairer::repair_line(std::string_view line, std::string& out) const {
    std::vector<Word>& words = state_->line_words;
    words.clear();
    for (std::size_t at = 0; at < line.size();) {
        if (is_space(static_cast<unsigned char>(line[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !is_space(static_cast<unsigned char>(line[end]))) {
            ++end;
        }
        words.push_back({at, end, state_->judge_word(line.substr(at, end - at)), std::nullopt});
        at = end;
    }
    settle(words);

    const auto has_letters = [](const Word& word) {
        return word.judgement.kind != Kind::no_letters;
    };
    // Punctuation and numbers go with the nearest word with letters before them (else after
    // them) when that is retyped: "0? 2? 4?" after a retyped word are "0, 2, 4,".
    const auto first_lettered = std::find_if(words.begin(), words.end(), has_letters);
    const Word* guide = first_lettered == words.end() ? nullptr : &*first_lettered;
    std::size_t written = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        std::optional<Side> typed;
        bool punctuation = false; // retyping punctuation never makes letters of it
        if (has_letters(word)) {
            guide = &word;
        }
        if (word.judgement.kind == Kind::no_letters) {
            punctuation = true;
            if (guide != nullptr && guide->retype.value_or(false)) {
                typed = guide->judgement.typed;
            }
        } else if (*word.retype) {
            typed = word.judgement.typed;
        }
        out.append(line.substr(written, word.begin - written));
        const std::string_view bytes = line.substr(word.begin, word.end - word.begin);
        if (typed) {
            out += utf8::encode(retyped(*typed, utf8::decode(bytes), word.judgement, punctuation));
        } else if (has_letters(word) && ends_with_sign(bytes) && retyped_after(words, i)) {
            append_with_signs_retyped(word.judgement.typed, bytes, out);
        } else {
            out.append(bytes);
        }
        written = word.end;
    }
    out.append(line.substr(written));
}

} // namespace nimbra::repair
