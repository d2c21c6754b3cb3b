#pragma once
// Repairs text typed with the wrong keyboard layout word by word: each word typed in the wrong
// layout is retyped, everything else is left byte for byte.

#include "dictionary_missing.h"
#include "layout_pair.h"
#include "word_judge.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

    // Ready to repair: from the compiled cache, building it from Debian's dictionaries first
    // when it is missing, stale, corrupt or foreign. Throws DictionaryMissing.
    static Repairer open();
    // before_building: called once the cache is found unusable, before the dictionaries are
    // compiled (which takes a second or so), for a program to tell its user.
    static Repairer open(const Places& places, const std::function<void()>& before_building = {});

    // `text` (well-formed UTF-8) with each word typed in the wrong layout converted and
    // everything else left byte for byte. It remembers the words it has judged, so one
    // Repairer is used by one thread at a time.
    std::string repair(std::string_view text) const;

private:
    struct State;
    struct Word;

    static void settle(std::vector<Word>& words);
    explicit Repairer(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void repair_line(std::string_view line, std::string& out) const;
    static bool retyped_after(const std::vector<Word>& words, std::size_t i);
    void append_with_signs_retyped(LayoutPair::Side typed, std::string_view word,
                                   std::string& out) const;
    // The word retyped from the layout `typed`, but for the ends the judgement keeps; of
    // `punctuation`, only the characters that stay no letters.
    std::u32string retyped(LayoutPair::Side typed, std::u32string_view word,
                           const Judgement& judgement, bool punctuation) const;

    std::shared_ptr<State> state_;
};

} // namespace nimbra::repair
