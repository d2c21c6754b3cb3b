#pragma once
// Repairs text typed with the wrong keyboard layout word by word: each word typed in the wrong
// layout is retyped, everything else is left byte for byte.

#include "repair/dictionary_missing.h"
#include "repair/keyboard_layouts.h"
#include "repair/layout_pair.h"
#include "repair/word_judge.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace nimbra::repair {

class Repairer {
public:
    // Where the dictionaries and the compiled cache are.
    struct Places {
        std::vector<std::string> dictionary_dirs; // searched in order
        std::string cache_dir;                    // empty: no cache file, built every time
    };

    // The directories of DICPATH (colon-separated) when it is set, else Debian's
    // /usr/share/hunspell; the cache in $XDG_CACHE_HOME/nimbra, else ~/.cache/nimbra.
    static Places default_places();

    // Ready to repair between `layouts` (two or more, a Latin one among them): from the compiled
    // cache of those layouts, building it from Debian's dictionaries first when it is missing,
    // stale, corrupt or foreign. Throws DictionaryMissing, naming the Debian packages to install,
    // when a layout's dictionary is not installed or no dictionary is known for it.
    static Repairer open(const KeyboardLayouts& layouts);
    // before_building: called once the cache is found unusable, before the dictionaries are
    // compiled (which takes a second or so), for a program to tell its user.
    static Repairer open(const Places& places, const KeyboardLayouts& layouts,
                         const std::function<void()>& before_building = {});

    // The layout pairs it judges each line by: the Latin layout with each of the others.
    const std::vector<LayoutPair>& pairs() const noexcept;

    // A copy shares what was read from the cache and remembers the words it judges on its own:
    // one Repairer is used by one thread at a time, and each thread may have its own copy.
    Repairer(const Repairer& other);
    Repairer& operator=(const Repairer& other);
    Repairer(Repairer&&) noexcept;
    Repairer& operator=(Repairer&&) noexcept;
    ~Repairer();

    // `text` (well-formed UTF-8) with each word typed in the wrong layout converted and
    // everything else left byte for byte.
    std::string repair(std::string_view text) const;

    // Whether some of the line was typed with Caps Lock on by mistake: a stretch of words none
    // of which is capitalised the usual way ("Hello"), more of them in capitals than in small
    // letters, one of them starting with a small letter before capitals ("hELLO", "gHBDSN") that
    // reads as a dictionary's word with its cases the other way round (not a name such as
    // "iOS"). repair() gives such stretches with the case of every letter turned.
    bool caps_locked(std::string_view line) const;

    // What the dictionaries say of one word on its own (a piece of text between white space):
    // whether it is a word of the dictionary of the layout it was typed on, as it stands, and
    // whether it is one of the other layout's once retyped; by any of the pairs.
    // When neither knows it, whether it is one slip of the fingers away from a word of either.
    struct Knowledge {
        bool as_typed = false;
        bool retyped = false;
        bool near_as_typed = false;
        bool near_retyped = false;
    };
    Knowledge knowledge(std::string_view word) const;

private:
    struct State;
    struct Engine;
    struct Word;
    struct Scratch;

    static void settle(std::vector<Word>& words);
    explicit Repairer(std::shared_ptr<const State> state);

    void repair_line(std::string_view line, std::string& out) const;
    void repair_letters(std::string_view line, std::string& out) const;
    // Where the stretches typed with Caps Lock on by mistake begin and end, in bytes.
    std::vector<std::pair<std::size_t, std::size_t>> caps_stretches(std::string_view line) const;
    // The line's words, judged and settled by one pair's judgement.
    void gather(std::size_t engine, std::string_view line, std::vector<Word>& words) const;
    std::size_t foreign_letters(std::size_t engine, std::string_view line) const;
    // How many of the words are words of a dictionary as they come out, and how many one slip
    // from one.
    static std::size_t known_words(const std::vector<Word>& words);
    static std::size_t near_words(const std::vector<Word>& words);
    // How a pair reads a line: the words of a dictionary, those one slip from one, and the
    // plausibility of the retyped letters; the more of each, in that order, the better.
    using Reading = std::tuple<std::size_t, std::size_t, float>;
    // Whether every word with letters is kept, and a word of a dictionary as typed.
    static bool all_known(const std::vector<Word>& words);
    // How plausible the letters of the words retyped from the Latin layout are, on average.
    static float retyped_plausibility(const std::vector<Word>& words);
    static void write(const Engine& engine, std::string_view line, const std::vector<Word>& words,
                      std::string& out);
    static void follow_stretches(const LayoutPair& pair, std::string_view line,
                                 std::vector<Word>& words);
    static void keep_sentence_ends(const LayoutPair& pair, std::string_view line,
                                   std::vector<Word>& words);
    static void keep_single_capitals(const LayoutPair& pair, std::string_view line,
                                     std::vector<Word>& words);
    static bool is_acronym(const LayoutPair& pair, LayoutPair::Side typed, std::string_view line,
                           const Word& word);
    static void append_with_signs_retyped(const LayoutPair& pair, LayoutPair::Side typed,
                                          std::string_view word, std::string& out);
    // ASCII signs typed on `typed`, each as its key gives it on the other layout unless that is
    // a letter there.
    static void append_signs(const LayoutPair& pair, LayoutPair::Side typed, std::string_view signs,
                             std::string& out);
    // The word retyped from the layout `typed`, but for the ends the judgement keeps; of
    // `punctuation`, only the characters that stay no letters.
    static std::u32string retyped(const LayoutPair& pair, LayoutPair::Side typed,
                                  std::u32string_view word, const Judgement& judgement,
                                  bool punctuation);

    std::shared_ptr<const State> state_;
    std::unique_ptr<Scratch> scratch_; // written by the const repair(): never shared
};

} // namespace nimbra::repair
