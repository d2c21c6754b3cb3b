#include "repair/repairer.h"

#include "conversion/utf8.h"
#include "repair/compiled_cache.h"
#include "repair/layout_pair.h"
#include "repair/word_judge.h"
#include "runtime/folders.h"
#include "runtime/xdg_home.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <tuple>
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
    // The layout the signs at its end were typed on, when they are retyped from it: a retyped
    // word's own, and that of the stretch of retyped words around a word typed on the other
    // layout or a name kept among them. Numbers and signs after it follow it.
    std::optional<Side> signs;
};

// One pair's judgement of words, shared by every copy of a Repairer: nothing in it changes.
struct Repairer::Engine {
    const LayoutPair& pair;
    WordJudge judge;

    Engine(const LayoutPair& layouts, const CompiledCache& cache, std::size_t first,
           std::size_t second)
        : pair(layouts),
          judge(pair, {cache.filter(first), cache.filter(second)},
                {cache.check(first), cache.check(second)},
                {LetterModel(pair.language(Side::first).letters, cache.model(first)),
                 LetterModel(pair.language(Side::second).letters, cache.model(second))}) {}
};

struct Repairer::State {
    CompiledCache cache;
    std::vector<LayoutPair> pairs; // never grows once the engines refer to it
    std::vector<std::unique_ptr<Engine>> engines;
    // For each pair, the small letters of the other pairs that neither of its layouts has ("і"
    // for us and ru).
    std::vector<std::u32string> foreign;

    State(CompiledCache compiled, std::vector<LayoutPair> layout_pairs,
          const std::vector<std::array<std::size_t, 2>>& languages)
        : cache(std::move(compiled)), pairs(std::move(layout_pairs)), foreign(pairs.size()) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            engines.push_back(
                std::make_unique<Engine>(pairs[i], cache, languages[i][0], languages[i][1]));
            for (const LayoutPair& other : pairs) {
                for (const char32_t c : other.language(Side::second).letters) {
                    if (!pairs[i].is_letter(Side::first, c) &&
                        !pairs[i].is_letter(Side::second, c) &&
                        foreign[i].find(c) == std::u32string::npos) {
                        foreign[i] += c;
                    }
                }
            }
        }
    }
};

// What one Repairer writes while it repairs: the judgements it remembers and each engine's words
// of the line (kept from line to line, so as not to allocate). Each copy has its own, so copies
// may repair on threads of their own.
struct Repairer::Scratch {
    // Words are looked up as they stand in the line, without a string made for each.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const noexcept {
            return std::hash<std::string_view>{}(word);
        }
    };
    using Remembered = std::unordered_map<std::string, Judgement, WordHash, std::equal_to<>>;

    std::vector<Remembered> remembered;
    std::vector<std::vector<Word>> line_words;
    std::vector<Reading> readings; // of the line by each engine

    explicit Scratch(std::size_t engines) : remembered(engines), line_words(engines) {}

    const Judgement& judge_word(const State& state, std::size_t engine, std::string_view word) {
        Remembered& known = remembered[engine];
        if (const auto found = known.find(word); found != known.end()) {
            return found->second;
        }
        if (known.size() >= remembered_words) {
            known.clear();
        }
        return known.emplace(word, state.engines[engine]->judge.judge(utf8::decode(word)))
            .first->second;
    }
};

Repairer::Repairer(std::shared_ptr<const State> state)
    : state_(std::move(state)), scratch_(std::make_unique<Scratch>(state_->engines.size())) {}

Repairer::Repairer(const Repairer& other)
    : state_(other.state_), scratch_(std::make_unique<Scratch>(state_->engines.size())) {}

Repairer& Repairer::operator=(const Repairer& other) {
    if (this != &other) {
        state_ = other.state_;
        scratch_ = std::make_unique<Scratch>(state_->engines.size());
    }
    return *this;
}

Repairer::Repairer(Repairer&&) noexcept = default;
Repairer& Repairer::operator=(Repairer&&) noexcept = default;
Repairer::~Repairer() = default;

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
    // Without a folder for caches the repair still works, compiling the dictionaries each run.
    if (const std::optional<std::string> cache = runtime::find_xdg_home(runtime::cache_home)) {
        places.cache_dir = *cache + "/nimbra";
    }
    return places;
}

Repairer Repairer::open(const KeyboardLayouts& layouts) {
    return open(default_places(), layouts);
}

namespace {

// Whether the layout's letters are Latin ones.
bool is_latin(const Language& language) {
    return std::all_of(language.letters.begin(), language.letters.end(),
                       [](char32_t c) { return c < 0x80; });
}

// "us,ua(legacy)" as a part of a file name: "us-ua_legacy".
std::string file_name_of(const std::string& layouts) {
    std::string name;
    for (const char c : layouts) {
        if (c == ',') {
            name += '-';
        } else if (c == '(') {
            name += '_';
        } else if (c != ')') {
            name += c;
        }
    }
    return name;
}

} // namespace

Repairer Repairer::open(const Places& places, const KeyboardLayouts& layouts,
                        const std::function<void()>& before_building) {
    // Each layout's language, each language once.
    std::vector<Language> languages;
    std::vector<std::size_t> language_of(layouts.names.size());
    std::string unknown;
    for (std::size_t i = 0; i < layouts.names.size(); ++i) {
        Language language = language_of_layout(layouts, i);
        if (language.dictionary.empty()) {
            unknown += (unknown.empty() ? "" : ", ") + layouts.names[i];
            continue;
        }
        const auto same = std::find_if(languages.begin(), languages.end(),
                                       [&](const Language& l) { return l.code == language.code; });
        language_of[i] = static_cast<std::size_t>(same - languages.begin());
        if (same == languages.end()) {
            languages.push_back(std::move(language));
        }
    }
    if (!unknown.empty()) {
        throw DictionaryMissing("no dictionary is known for the layout " + unknown +
                                "; the word-by-word repair knows us, gb, ua, ru and by");
    }
    // The first Latin layout with each of the others.
    const auto latin = std::find_if(layouts.names.begin(), layouts.names.end(), [&](const auto& n) {
        return is_latin(
            languages[language_of[static_cast<std::size_t>(&n - layouts.names.data())]]);
    });
    if (layouts.names.size() < 2 || latin == layouts.names.end()) {
        throw DictionaryMissing("the word-by-word repair needs a Latin layout and another one, "
                                "such as us,ua");
    }
    const std::size_t first = static_cast<std::size_t>(latin - layouts.names.begin());
    std::vector<LayoutPair> pairs;
    std::vector<std::array<std::size_t, 2>> pair_languages;
    for (std::size_t i = 0; i < layouts.names.size(); ++i) {
        if (i != first && language_of[i] != language_of[first]) {
            pairs.emplace_back(layouts, first, i, languages[language_of[first]],
                               languages[language_of[i]]);
            pair_languages.push_back({language_of[first], language_of[i]});
        }
    }
    if (pairs.empty()) {
        throw DictionaryMissing("the word-by-word repair needs layouts of two languages, such as "
                                "us,ua");
    }

    const auto files = CompiledCache::locate(languages, places.dictionary_dirs);
    const std::string key = CompiledCache::key_of(layouts.joined(), files);
    const std::string path =
        places.cache_dir.empty()
            ? std::string()
            : places.cache_dir + "/repair-" + file_name_of(layouts.joined()) + ".cache";
    std::optional<CompiledCache> cache;
    if (!path.empty()) {
        cache = CompiledCache::load(languages, path, key);
    }
    if (!cache) {
        if (before_building) {
            before_building();
        }
        cache = CompiledCache::build(languages, files, key);
        if (!path.empty()) {
            runtime::make_folders(places.cache_dir, 0755);
            (void)cache->store(path); // without a cache file, the next run builds it again
        }
    }
    return Repairer(std::make_shared<State>(std::move(*cache), std::move(pairs), pair_languages));
}

const std::vector<LayoutPair>& Repairer::pairs() const noexcept {
    return state_->pairs;
}

// Words a dictionary knows are settled first. A word judged by its letters alone goes with the
// nearest settled words typed on its layout when they agree, and is kept among settled words of
// the other layout only (a name in the other language's text), unless a retyped stretch of them
// is nearer and it is no word of its own dictionary. Short words, acronyms and words nothing
// tells about follow the nearest settled word typed on their layout, unless kept words of the
// other layout are nearer on both sides, and are kept when there is none; on a line where
// nothing is settled the dictionaries decide them alone.
void Repairer::settle(std::vector<Word>& words) {
    // For each word, the nearest settled word typed on its layout on its left and on its right,
    // found in one pass each way (a line may hold a great many words); with `across`, those
    // typed on the other layout too.
    struct Nearest {
        std::vector<const Word*> left, right;
        std::vector<const Word*> across_left, across_right;
    };
    const auto nearest_settled = [&](auto settled, bool across) {
        Nearest nearest{
            std::vector<const Word*>(words.size()), std::vector<const Word*>(words.size()), {}, {}};
        if (across) {
            nearest.across_left.resize(words.size());
            nearest.across_right.resize(words.size());
        }
        const auto pass = [&](std::vector<const Word*>& found, std::vector<const Word*>& other,
                              auto first, auto last) {
            std::array<const Word*, 2> seen{};
            for (auto it = first; it != last; ++it) {
                const Word& word = *it;
                const auto side = static_cast<std::size_t>(word.judgement.typed);
                const auto at = static_cast<std::size_t>(&word - words.data());
                found[at] = seen[side];
                if (across) {
                    other[at] = seen[1 - side];
                }
                if (word.retype && settled(word.judgement.kind)) {
                    seen[side] = &word;
                }
            }
        };
        pass(nearest.left, nearest.across_left, words.cbegin(), words.cend());
        pass(nearest.right, nearest.across_right, words.crbegin(), words.crend());
        return nearest;
    };
    const auto any = [&](auto settled) {
        return std::any_of(words.begin(), words.end(), [&](const Word& word) {
            return word.retype && settled(word.judgement.kind);
        });
    };
    const auto strong = [](Kind kind) {
        return kind == Kind::strong;
    };
    const auto decided = [](Kind kind) {
        return kind == Kind::strong || kind == Kind::weak;
    };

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
    const bool any_slipped_name = std::any_of(words.begin(), words.end(), [](const Word& word) {
        return word.judgement.slipped_name && word.judgement.kind == Kind::strong;
    });
    const Nearest near_strong = nearest_settled(strong, !weak.empty() || any_slipped_name);
    // How far the word `w` is from the word at `i`; past the line's end when there is none.
    const auto distance = [&](const Word* w, std::size_t i) {
        if (w == nullptr) {
            return words.size();
        }
        const auto at = static_cast<std::size_t>(w - words.data());
        return at > i ? at - i : i - at;
    };
    // A side on which the nearest settled word is one of the other layout that is retyped: a
    // stretch typed on the wrong layout, which a word of this layout that is no word of its
    // dictionary may belong to too ("пдшис" before retyped words is "glibc").
    const auto stretch_nearer = [&](const Word* same, const Word* across, std::size_t i) {
        return across != nullptr && *across->retype && distance(across, i) < distance(same, i);
    };
    // Whether a word right beside the word at `i` is letters of the Latin layout that no
    // dictionary reads as a word, which name things in any language ("N", "xz", "XZ").
    const auto beside_latin_name = [&](std::size_t i) {
        const auto name = [&](std::size_t at) {
            const Judgement& j = words[at].judgement;
            return j.acronym ||
                   (j.typed == Side::first && j.kind == Kind::short_word && !j.known_retyped &&
                    !j.known_as_typed && !j.dotted && !j.capital_keys && !j.keys_only);
        };
        return (i > 0 && name(i - 1)) || (i + 1 < words.size() && name(i + 1));
    };
    // The first and the last word with letters.
    std::size_t first_lettered = words.size();
    std::size_t last_lettered = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].judgement.kind != Kind::no_letters) {
            first_lettered = std::min(first_lettered, i);
            last_lettered = i;
        }
    }
    // Whether the nearest settled words of the word at `i` are kept words of the other layout on
    // each side that has any, nearer than any of its own: a Latin word there is a name in their
    // text ("на языке tcl").
    const auto name_among_other = [&](std::size_t i) {
        const Word* left = near_strong.left[i];
        const Word* right = near_strong.right[i];
        const auto kept_across = [&](const Word* same, const Word* across) {
            return across != nullptr && !*across->retype && distance(across, i) < distance(same, i);
        };
        const bool left_any = left != nullptr || near_strong.across_left[i] != nullptr;
        const bool right_any = right != nullptr || near_strong.across_right[i] != nullptr;
        return (left_any || right_any) &&
               (!left_any || kept_across(left, near_strong.across_left[i])) &&
               (!right_any || kept_across(right, near_strong.across_right[i]));
    };
    // A name retyped only as one slip from a word stays among words of the other layout
    // ("послідовностей unicode там").
    for (std::size_t i = 0; i < words.size() && any_slipped_name; ++i) {
        if (words[i].judgement.slipped_name && words[i].judgement.kind == Kind::strong &&
            name_among_other(i)) {
            words[i].retype = false;
        }
    }
    std::vector<bool> decisions;
    for (const std::size_t i : weak) {
        const Word* left = near_strong.left[i];
        const Word* right = near_strong.right[i];
        bool retype = words[i].judgement.retype;
        const bool may_join = retype && !words[i].judgement.known_as_typed;
        if (words[i].judgement.near_retyped && !words[i].judgement.near_as_typed &&
            beside_latin_name(i)) {
            decisions.push_back(false); // "chvt N": a name beside a name
            continue;
        }
        if (words[i].judgement.typed == Side::first && may_join && name_among_other(i)) {
            decisions.push_back(false);
            continue;
        }
        // Where the words on its one side are all the settled words there are (at the line's
        // start or end, or past words that nothing settles), they tell, when the nearest of them
        // is a dictionary's word (or one slip from one) in small letters ("Ths is a test", "us
        // tht ide a field"; not "ASCII, fkt" or "Launchpad? fkt", a name before a word of the
        // other layout).
        const Word* side = left != nullptr ? left : right;
        const bool edge =
            ((left == nullptr && (i == first_lettered || near_strong.across_left[i] == nullptr)) ||
             (right == nullptr &&
              (i == last_lettered || near_strong.across_right[i] == nullptr))) &&
            side != nullptr && !side->judgement.has_capital &&
            (*side->retype ? side->judgement.known_retyped || side->judgement.near_retyped
                           : side->judgement.known_as_typed || side->judgement.near_as_typed);
        if (words[i].judgement.either_slip && (left == nullptr || right == nullptr) && !edge) {
            // Its own reading stands unless both sides outweigh it; where a side has no settled
            // word of its layout, one of the other layout tells the script that side comes out
            // in: "ші nto in" ("is nto in") stays.
            const auto script = [&](const Word* same, const Word* across) -> std::optional<bool> {
                if (same != nullptr) {
                    return *same->retype;
                }
                if (across != nullptr) {
                    return !*across->retype;
                }
                return std::nullopt;
            };
            const std::optional<bool> from_left = script(left, near_strong.across_left[i]);
            const std::optional<bool> from_right = script(right, near_strong.across_right[i]);
            if (from_left && from_right && *from_left == *from_right) {
                retype = *from_left;
            }
        } else if (left != nullptr || right != nullptr) {
            bool from_left = left != nullptr ? *left->retype : *right->retype;
            bool from_right = right != nullptr ? *right->retype : from_left;
            if (may_join && stretch_nearer(left, near_strong.across_left[i], i)) {
                from_left = true;
            }
            if (may_join && stretch_nearer(right, near_strong.across_right[i], i)) {
                from_right = true;
            }
            retype = from_left == from_right ? from_left : retype;
        } else if (any_strong) {
            // Settled words of the other layout only: kept among them, unless it joins a
            // retyped stretch of them.
            retype = may_join && (stretch_nearer(nullptr, near_strong.across_left[i], i) ||
                                  stretch_nearer(nullptr, near_strong.across_right[i], i));
        }
        decisions.push_back(retype);
    }
    for (std::size_t k = 0; k < weak.size(); ++k) {
        words[weak[k]].retype = decisions[k];
    }
    const bool any_unsettled = std::any_of(words.begin(), words.end(), [](const Word& word) {
        return !word.retype && word.judgement.kind != Kind::no_letters;
    });
    if (!any_unsettled) {
        return;
    }
    const bool any_decided = any(decided);
    // Only strong and weak words count as decided, and those are all settled by now, so what
    // this loop settles changes no word's nearest.
    const Nearest near_decided = nearest_settled(decided, true);
    // A word whose nearest decided words on both sides are kept words of the other layout,
    // nearer than any of its own, is kept with them: a name in the other language's text ("ECN"
    // among Russian words), however far off a retyped word of its own layout is.
    const auto kept_among_other = [&](std::size_t i, const Word* left, const Word* right) {
        const auto kept_nearer = [&](const Word* across, const Word* same) {
            return across != nullptr && !*across->retype && distance(across, i) < distance(same, i);
        };
        return kept_nearer(near_decided.across_left[i], left) &&
               kept_nearer(near_decided.across_right[i], right);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        Word& word = words[i];
        if (word.retype || word.judgement.kind == Kind::no_letters) {
            continue;
        }
        if (word.judgement.kind == Kind::short_word && !word.judgement.known_retyped &&
            !word.judgement.dotted && !word.judgement.capital_keys &&
            word.judgement.typed == Side::first) {
            // "N", "xz": Latin letters name things in any language, and these are no word of
            // the other one; unless their two letters swapped are, or they are one with a key
            // dropped, and the nearest words that tell, no more than two away on each side, are
            // retyped: a word of the other layout with a slip ("fy" is "ан", "на" slipped; "lk"
            // is "дл", "для").
            const Word* left = near_decided.left[i];
            const Word* right = near_decided.right[i];
            word.retype = (word.judgement.swapped_retyped || word.judgement.near_retyped) &&
                          left != nullptr && right != nullptr && *left->retype && *right->retype &&
                          distance(left, i) <= 2 && distance(right, i) <= 2;
            continue;
        }
        const Word* left = near_decided.left[i];
        const Word* right = near_decided.right[i];
        const auto kept_beside = [&](const Word* w) {
            return w != nullptr && distance(w, i) == 1 && !*w->retype;
        };
        if (word.judgement.acronym && (kept_beside(left) || kept_beside(right))) {
            word.retype = false; // "XZ Utils": a name beside a name
            continue;
        }
        if (kept_among_other(i, left, right)) {
            word.retype = false;
            continue;
        }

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

std::u32string Repairer::retyped(const LayoutPair& pair, Side typed, std::u32string_view word,
                                 const Judgement& judgement, bool punctuation) {
    std::u32string result(word);
    for (std::size_t i = judgement.kept_front; i + judgement.kept_back < result.size(); ++i) {
        if (i >= judgement.kept_begin && i < judgement.kept_end) {
            continue;
        }
        const char32_t c = pair.retype(typed, result[i]);
        // Retyped punctuation makes no letters, and no apostrophe ("~" stays "~", not "ʼ").
        if (!punctuation || (!pair.is_letter(LayoutPair::other(typed), c) && fold(c) != U'\'')) {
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

Repairer::Knowledge Repairer::knowledge(std::string_view word) const {
    Knowledge knowledge;
    for (std::size_t i = 0; i < state_->engines.size(); ++i) {
        const Judgement& judgement = scratch_->judge_word(*state_, i, word);
        knowledge.as_typed = knowledge.as_typed || judgement.known_as_typed;
        knowledge.retyped = knowledge.retyped || judgement.known_retyped;
        knowledge.near_as_typed = knowledge.near_as_typed || judgement.near_as_typed;
        knowledge.near_retyped = knowledge.near_retyped || judgement.near_retyped;
    }
    return knowledge;
}

namespace {

// The bytes of ASCII signs at the word's end ("Lenovo?": one), none when that is all of it.
std::size_t sign_tail(std::string_view word) noexcept {
    std::size_t tail = word.size();
    while (tail > 0 && ends_with_sign(word.substr(0, tail))) {
        --tail;
    }
    return tail == 0 ? 0 : word.size() - tail;
}

// Whether the word has a capital letter.
bool has_capital(std::string_view word) {
    const std::u32string decoded = utf8::decode(word);
    return std::any_of(decoded.begin(), decoded.end(), is_capital);
}

} // namespace

// Up to four letters, all capitals ("ИВ", "С1"): an acronym, which a dictionary may hold for
// something else.
bool Repairer::is_acronym(const LayoutPair& pair, Side typed, std::string_view line,
                          const Word& word) {
    std::size_t letters = 0;
    for (const char32_t c : utf8::decode(line.substr(word.begin, word.end - word.begin))) {
        if (pair.is_letter(typed, c)) {
            if (!is_capital(c)) {
                return false;
            }
            ++letters;
        }
    }
    return letters >= 1 && letters <= 4;
}

// A stretch of words typed on the wrong layout may hold a word typed on the other one, when the
// user switched layout for it: a Latin name among Ukrainian words typed on the Latin layout
// comes out Cyrillic ("Вуишфт" is "Debian", "ФЗШ" is "API"). A word whose neighbours with letters
// (the one of them at a line's end) are retyped from the other layout, and that is no word of its
// own dictionary, is retyped too; and the signs at its end were typed with the stretch, on the
// other layout ("Гигтег/" is "Ubuntu."). A name kept among retyped words of its own layout
// (capitalised, or no word of its dictionary) has its signs retyped with them ("PPA/" is "PPA.").
void Repairer::follow_stretches(const LayoutPair& pair, std::string_view line,
                                std::vector<Word>& words) {
    const auto next_lettered = [&](std::size_t from) {
        while (from < words.size() && words[from].judgement.kind == Kind::no_letters) {
            ++from;
        }
        return from;
    };
    // One pass; the word before is seen as it was settled, before this pass changed it.
    bool has_before = false;
    bool before_retyped = false;
    Side before_typed = Side::first;
    for (std::size_t i = next_lettered(0); i < words.size();) {
        const std::size_t after = next_lettered(i + 1);
        Word& word = words[i];
        const bool was_retyped = *word.retype;
        const Side typed = word.judgement.typed;
        const Side other = LayoutPair::other(typed);
        const bool has_after = after < words.size();
        const auto after_retyped_from = [&](Side side) {
            return has_after && *words[after].retype && words[after].judgement.typed == side;
        };
        const auto before_retyped_from = [&](Side side) {
            return has_before && before_retyped && before_typed == side;
        };
        const bool inside = (has_before || has_after) &&
                            (!has_before || before_retyped_from(other)) &&
                            (!has_after || after_retyped_from(other));
        // At a line's end one neighbour tells less: the word must read as the other language too.
        const bool edge = !has_before || !has_after;
        // A long word of its own dictionary typed with a slip ("нкоректний") is no name typed
        // on the other layout: retyped, it would read as no word at all.
        if (inside && !was_retyped &&
            ((!word.judgement.known_as_typed && !word.judgement.slipped_long) ||
             is_acronym(pair, typed, line, word)) &&
            (!edge || word.judgement.known_retyped || word.judgement.reads_retyped)) {
            // Not what is kept on purpose: paths, options and names typed on the Latin layout,
            // words of both scripts.
            const std::u32string decoded =
                utf8::decode(line.substr(word.begin, word.end - word.begin));
            const bool both_scripts = std::any_of(decoded.begin(), decoded.end(), [&](char32_t c) {
                return pair.is_letter(other, c);
            });
            if (!both_scripts && (word.judgement.kind != Kind::fixed || typed == Side::second)) {
                word.retype = true;
            }
        }
        // At the border of such a stretch, a word of the other layout that nothing settles on
        // its own, that is no word of its dictionary and reads better retyped belongs to it:
        // "ГВЗ" before retyped words is "UDP".
        const bool border = !inside && (before_retyped_from(other) || after_retyped_from(other));
        if (border && !was_retyped && typed == Side::second &&
            word.judgement.kind == Kind::unsure && !word.judgement.known_as_typed &&
            word.judgement.reads_retyped) {
            word.retype = true;
        }
        if (inside && *word.retype && (!was_retyped || typed == Side::second)) {
            word.signs = other;
        } else if (*word.retype && typed == Side::second && before_retyped_from(other)) {
            // A name typed on the other layout at the end of a stretch: the user went back to
            // the stretch's layout for the signs after it ("c Дштгч 2/6/36)/" is "с Linux
            // 2.6.36).").
            word.signs = other;
        } else if (*word.retype) {
            word.signs = typed;
        } else if ((before_retyped_from(typed) || after_retyped_from(typed)) &&
                   (!word.judgement.known_as_typed ||
                    has_capital(line.substr(word.begin, word.end - word.begin)))) {
            word.signs = typed;
        }
        has_before = true;
        before_retyped = was_retyped;
        before_typed = typed;
        i = after;
    }
}

// A word kept among retyped ones (a name: "Lenovo? він") has its letters as typed, but the
// ASCII signs after them were typed on the wrong layout like the words around it: "Lenovo,
// він". Not in addresses and paths, whose signs are their own ("/usr/share/").
void Repairer::append_with_signs_retyped(const LayoutPair& pair, Side typed, std::string_view word,
                                         std::string& out) {
    const std::size_t tail = word.size() - sign_tail(word);
    out.append(word.substr(0, tail));
    if (tail == word.size() ||
        word.substr(0, tail).find_first_of("/:@") != std::string_view::npos) {
        out.append(word.substr(tail));
        return;
    }
    append_signs(pair, typed, word.substr(tail), out);
}

void Repairer::append_signs(const LayoutPair& pair, Side typed, std::string_view signs,
                            std::string& out) {
    for (const char sign : signs) {
        const char32_t c = pair.retype(typed, static_cast<unsigned char>(sign));
        if (pair.is_letter(LayoutPair::other(typed), c)) {
            out += sign;
        } else {
            out += utf8::encode(std::u32string_view(&c, 1));
        }
    }
}

void Repairer::gather(std::size_t engine, std::string_view line, std::vector<Word>& words) const {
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
        words.push_back({at, end, scratch_->judge_word(*state_, engine, line.substr(at, end - at)),
                         std::nullopt, std::nullopt});
        at = end;
    }
    const LayoutPair& pair = state_->engines[engine]->pair;
    settle(words);
    follow_stretches(pair, line, words);
    keep_sentence_ends(pair, line, words);
    keep_single_capitals(pair, line, words);
}

// A word typed on the Latin layout that ends in a full stop, before a word that starts with a
// capital or at the line's end, ends a sentence as it is ("GNU ls. Це не"), unless it is sure
// of being retyped: retyped, its full stop would be a letter before that capital ("дію Це").
void Repairer::keep_sentence_ends(const LayoutPair& pair, std::string_view line,
                                  std::vector<Word>& words) {
    if (!pair.is_letter(Side::second, pair.retype(Side::first, U'.'))) {
        return;
    }
    const auto starts_with_capital = [&](const Word& word) {
        const std::u32string decoded = utf8::decode(line.substr(word.begin, word.end - word.begin));
        return !decoded.empty() && is_capital(decoded.front());
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        Word& word = words[i];
        const Kind kind = word.judgement.kind;
        if (!word.retype.value_or(false) || word.judgement.typed != Side::first ||
            line[word.end - 1] != '.' || kind == Kind::strong || kind == Kind::fixed) {
            continue;
        }
        std::size_t next = i + 1;
        while (next < words.size() && words[next].judgement.kind == Kind::no_letters) {
            ++next;
        }
        if (next == words.size() || starts_with_capital(words[next])) {
            word.retype = false;
            word.signs.reset(); // the signs after it are as typed too
        }
    }
}

// A single Latin capital inside a sentence is a name ("процесса B в"), not a capitalised word
// of one letter ("И"): no sentence starts there.
void Repairer::keep_single_capitals(const LayoutPair& pair, std::string_view line,
                                    std::vector<Word>& words) {
    // Whether the word is in capitals, and longer than an acronym ("GNU C"): a line in capitals
    // has single capitals of its own.
    const auto in_capitals = [&](const Word& word) {
        const std::u32string text = utf8::decode(line.substr(word.begin, word.end - word.begin));
        return std::count_if(text.begin(), text.end(), is_capital) > 3 &&
               std::none_of(text.begin(), text.end(), [](char32_t c) { return raise(c) != c; });
    };
    const Word* before = nullptr; // the word with letters before
    for (std::size_t i = 0; i < words.size(); ++i) {
        Word& word = words[i];
        const char c = line[word.begin];
        const bool single = word.end - word.begin == 1 && c >= 'A' && c <= 'Z' &&
                            word.retype.value_or(false) && word.judgement.typed == Side::first &&
                            before != nullptr;
        std::size_t next = i + 1;
        while (single && next < words.size() && words[next].judgement.kind == Kind::no_letters) {
            ++next;
        }
        if (single && !in_capitals(*before) &&
            (next == words.size() || !in_capitals(words[next]))) {
            const std::u32string text =
                utf8::decode(line.substr(before->begin, before->end - before->begin));
            // Its last character as it comes out: retyped with the word, or a sign retyped
            // with the signs after it (which never makes it a letter).
            char32_t last = text.back();
            if (before->retype.value_or(false)) {
                last = pair.retype(before->judgement.typed, last);
            } else if (before->signs) {
                const char32_t sign = pair.retype(*before->signs, last);
                last = pair.is_letter(LayoutPair::other(*before->signs), sign) ? last : sign;
            }
            if (std::u32string_view(U".!?").find(last) == std::u32string_view::npos) {
                word.retype = false;
            }
        }
        if (word.judgement.kind != Kind::no_letters) {
            before = &word;
        }
    }
}

bool Repairer::all_known(const std::vector<Word>& words) {
    return std::all_of(words.begin(), words.end(), [](const Word& word) {
        return word.judgement.kind == Kind::no_letters ||
               (word.retype == false && word.judgement.known_as_typed);
    });
}

float Repairer::retyped_plausibility(const std::vector<Word>& words) {
    float sum = 0;
    std::size_t count = 0;
    for (const Word& word : words) {
        if (word.retype.value_or(false) && word.judgement.typed == Side::first) {
            sum += word.judgement.retyped_score;
            ++count;
        }
    }
    return count == 0 ? 0 : sum / static_cast<float>(count);
}

std::size_t Repairer::known_words(const std::vector<Word>& words) {
    return static_cast<std::size_t>(std::count_if(words.begin(), words.end(), [](const Word& word) {
        return word.retype &&
               (*word.retype ? word.judgement.known_retyped : word.judgement.known_as_typed);
    }));
}

std::size_t Repairer::near_words(const std::vector<Word>& words) {
    return static_cast<std::size_t>(std::count_if(words.begin(), words.end(), [](const Word& word) {
        return word.retype &&
               (*word.retype ? word.judgement.near_retyped : word.judgement.near_as_typed);
    }));
}

// With more than one pair, the line is read by each, and the one under which most of its words
// come out as words of a dictionary tells; on a tie, the one under which the words typed on the
// Latin layout and retyped have the more plausible letters, on average (Ukrainian and Russian
// share many words).
namespace {

bool is_small_letter(char32_t c) noexcept {
    return raise(c) != c;
}

// The character at `at` of well-formed UTF-8, and `at` moved past it.
char32_t next_character(std::string_view text, std::size_t& at) noexcept {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const std::size_t length = std::min(utf8::lead_length(byte(at)), text.size() - at);
    char32_t c = length == 1 ? byte(at) : byte(at) & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (byte(at + i) & 0x3FU);
    }
    at += length;
    return c;
}

// Whether a word of the line starts with a small letter and two capitals: how Caps Lock types
// a capitalised word ("hELLO"). Read without a copy: most lines have none.
bool any_word_starts_inverted(std::string_view line) noexcept {
    bool word_start = true;
    for (std::size_t at = 0; at < line.size();) {
        if (is_space(static_cast<unsigned char>(line[at]))) {
            word_start = true;
            ++at;
            continue;
        }
        if (!word_start) {
            ++at;
            continue;
        }
        word_start = false;
        std::array<char32_t, 3> start{};
        std::size_t count = 0;
        while (count < 3 && at < line.size() && !is_space(static_cast<unsigned char>(line[at]))) {
            start[count++] = next_character(line, at);
        }
        if (count == 3 && is_small_letter(start[0]) && is_capital(start[1]) &&
            is_capital(start[2])) {
            return true;
        }
    }
    return false;
}

std::u32string case_turned(std::u32string_view text) {
    std::u32string turned(text);
    for (char32_t& c : turned) {
        c = is_capital(c) ? fold(c) : raise(c);
    }
    return turned;
}

// The pieces of the line between white space.
std::vector<std::string_view> words_of_line(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        if (is_space(static_cast<unsigned char>(line[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !is_space(static_cast<unsigned char>(line[end]))) {
            ++end;
        }
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>>
Repairer::caps_stretches(std::string_view line) const {
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    if (!any_word_starts_inverted(line)) {
        return stretches; // most lines
    }
    const std::vector<std::string_view> words = words_of_line(line);
    // Of the stretch so far: words that read as words with their case turned, words in
    // capitals (or starting small before capitals), words of small letters.
    std::size_t turned = 0;
    std::size_t capitals = 0;
    std::size_t small = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    const auto close = [&] {
        if (turned > 0 && capitals > small) {
            stretches.emplace_back(begin, end);
        }
        turned = capitals = small = 0;
    };
    for (const std::string_view word : words) {
        const std::size_t at = static_cast<std::size_t>(word.data() - line.data());
        const std::u32string text = utf8::decode(word);
        std::u32string letters;
        std::copy_if(text.begin(), text.end(), std::back_inserter(letters),
                     [](char32_t c) { return is_capital(c) || is_small_letter(c); });
        if (letters.size() < 2) {
            continue;
        }
        const bool rest_capitals = std::all_of(letters.begin() + 1, letters.end(), is_capital);
        const bool rest_small = std::all_of(letters.begin() + 1, letters.end(), is_small_letter);
        if (is_capital(letters[0]) && rest_small) {
            close(); // "Hello": typed with Caps Lock off
            continue;
        }
        if (turned + capitals + small == 0) {
            begin = at;
        }
        end = at + word.size();
        capitals += rest_capitals ? 1 : 0;
        small += !is_capital(letters[0]) && rest_small ? 1 : 0;
        if (letters.size() < 3 || is_capital(letters[0]) || !rest_capitals) {
            continue;
        }
        const std::u32string other_way = case_turned(text);
        for (std::size_t i = 0; i < state_->engines.size(); ++i) {
            const WordJudge& judge = state_->engines[i]->judge;
            const LayoutPair& pair = state_->engines[i]->pair;
            const Judgement judgement = judge.judge(other_way);
            // Read retyped, its small letter must stay one: "хЗФЕР" is no "[path".
            const bool retyped_letter = pair.is_letter(LayoutPair::other(judgement.typed),
                                                       pair.retype(judgement.typed, letters[0]));
            if (!judge.written_so(text) &&
                (judgement.known_as_typed || (judgement.known_retyped && retyped_letter))) {
                ++turned;
                break;
            }
        }
    }
    close();
    return stretches;
}

bool Repairer::caps_locked(std::string_view line) const {
    return !caps_stretches(line).empty();
}

void Repairer::repair_line(std::string_view line, std::string& out) const {
    const auto stretches = caps_stretches(line);
    if (stretches.empty()) {
        repair_letters(line, out);
        return;
    }
    std::string turned;
    std::size_t done = 0;
    for (const auto& [begin, end] : stretches) {
        turned.append(line.substr(done, begin - done));
        turned += utf8::encode(case_turned(utf8::decode(line.substr(begin, end - begin))));
        done = end;
    }
    turned.append(line.substr(done));
    repair_letters(turned, out);
}

// How many characters of the line are letters of one of the pairs but of neither layout of
// the engine's pair ("і" for us and ru). A pair that reads them so leaves them as they are,
// inside words it retypes ("nameі").
std::size_t Repairer::foreign_letters(std::size_t engine, std::string_view line) const {
    const std::u32string& foreign = state_->foreign[engine];
    const std::u32string text = utf8::decode(line);
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [&](char32_t c) {
        return c >= 0x80 && foreign.find(fold(c)) != std::u32string::npos;
    }));
}

void Repairer::repair_letters(std::string_view line, std::string& out) const {
    const auto& engines = state_->engines;
    std::size_t best = 0;
    Reading best_reading{0, 0, 0};
    std::vector<Reading>& readings = scratch_->readings;
    readings.clear();
    for (std::size_t i = 0; i < engines.size(); ++i) {
        gather(i, line, scratch_->line_words[i]);
        if (i == 0 && engines.size() > 1 && all_known(scratch_->line_words[0])) {
            break; // every word is a word of a dictionary as typed: a line typed right
        }
        if (engines.size() > 1) {
            const Reading reading{known_words(scratch_->line_words[i]),
                                  near_words(scratch_->line_words[i]),
                                  retyped_plausibility(scratch_->line_words[i])};
            readings.push_back(reading);
            if (i == 0 || reading > best_reading) {
                best = i;
                best_reading = reading;
            }
        }
    }
    // A pair that cannot read some of the line's letters leaves them as they are, inside words
    // it retypes ("nameі"): the pair that reads the most of them tells then. Counted only when
    // the best reading has such letters, which is seldom (its words know whether they have any
    // character it cannot read).
    const std::vector<Word>& best_words = scratch_->line_words[best];
    if (readings.size() > 1 &&
        std::any_of(best_words.begin(), best_words.end(),
                    [](const Word& word) { return word.judgement.unread; }) &&
        foreign_letters(best, line) > 0) {
        std::tuple<std::size_t, Reading> most{0, {0, 0, 0}};
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const std::tuple<std::size_t, Reading> reading{line.size() - foreign_letters(i, line),
                                                           readings[i]};
            if (i == 0 || reading > most) {
                best = i;
                most = reading;
            }
        }
    }
    write(*engines[best], line, scratch_->line_words[best], out);
}

void Repairer::write(const Engine& engine, std::string_view line, const std::vector<Word>& words,
                     std::string& out) {
    const LayoutPair& pair = engine.pair;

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
            if (guide != nullptr) {
                typed = guide->signs;
            }
        } else if (*word.retype) {
            typed = word.judgement.typed;
        }
        out.append(line.substr(written, word.begin - written));
        const std::string_view bytes = line.substr(word.begin, word.end - word.begin);
        if (typed && word.signs && *word.signs != *typed) {
            // Typed on the other layout inside a stretch: its signs were typed with the stretch.
            const std::size_t tail = sign_tail(bytes);
            Judgement judgement = word.judgement;
            judgement.kept_back = judgement.kept_back > tail
                                      ? static_cast<std::uint32_t>(judgement.kept_back - tail)
                                      : 0;
            out += utf8::encode(retyped(pair, *typed,
                                        utf8::decode(bytes.substr(0, bytes.size() - tail)),
                                        judgement, false));
            append_signs(pair, *word.signs, bytes.substr(bytes.size() - tail), out);
        } else if (typed) {
            out += utf8::encode(
                retyped(pair, *typed, utf8::decode(bytes), word.judgement, punctuation));
        } else if (word.signs && ends_with_sign(bytes)) {
            append_with_signs_retyped(pair, word.judgement.typed, bytes, out);
        } else {
            out.append(bytes);
        }
        written = word.end;
    }
    out.append(line.substr(written));
}

} // namespace nimbra::repair
