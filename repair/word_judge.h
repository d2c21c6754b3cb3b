#pragma once
// What one word says on its own about the language it was meant in: a word of its own
// dictionary, a word of the other one once retyped, or neither and then which reading has the
// more plausible letters; and the words never to retype (addresses, paths, options, names).

#include "repair/layout_pair.h"
#include "repair/letter_model.h"
#include "repair/word_filter.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace nimbra::repair {

struct Judgement {
    enum class Kind {
        fixed,      // kept whatever its neighbours are: an address, a path, an option, a name
        no_letters, // no letter as typed: punctuation, numbers; goes with its neighbours
        short_word, // one or two letters: goes with its neighbours
        unsure,     // nothing tells: goes with its neighbours
        weak,       // the letters' plausibility tells
        strong,     // a dictionary tells
    };
    Kind kind = Kind::no_letters;
    LayoutPair::Side typed = LayoutPair::Side::first; // the layout its letters come from
    bool retype = false;         // for weak and strong: meant on the other layout
    bool known_as_typed = false; // for a short or unsure word with no neighbours
    bool known_retyped = false;
    // For a word neither dictionary knows: one slip of the fingers away from a word of the
    // dictionary of the layout it was typed on, or of the other one once retyped.
    bool near_as_typed = false;
    bool near_retyped = false;
    // Of seven letters or more, all letters of its layout, and one slip from a word of its
    // own dictionary only: a word typed right but for the slip, whatever its neighbours are.
    bool slipped_long = false;
    // A weak word that a slip may have made of either reading: only settled words on both sides
    // that agree outweigh its own reading.
    bool either_slip = false;
    // For a pair of letters no dictionary knows: its letters swapped, once retyped, are a word.
    bool swapped_retyped = false;
    // Latin capitals no dictionary knows either way, such as an acronym ("XZ").
    bool acronym = false;
    // A letter of it is a capital.
    bool has_capital = false;
    // Retyped only as one slip from a word, its letters reading as a name.
    bool slipped_name = false;
    // It has characters past ASCII that are no letters of the pair: signs, or letters of
    // another layout ("і" for us and ru).
    bool unread = false;
    bool keys_only = false; // no letter as typed, only keys that are letters on the other layout
    // Signs whose keys are capital letters on the other layout ("U<" is "ГБ"): no Latin name.
    bool capital_keys = false;
    bool reads_retyped = false; // its letters are more plausible retyped than as typed
    // Single letters, each followed by the key of a full stop on the other layout: a dotted
    // abbreviation typed on the wrong layout ("n/l/" is "т.д."); goes with its neighbours.
    bool dotted = false;
    float retyped_score = 0; // how plausible its letters are retyped (LetterModel::score)
    // Characters at each end that stay as typed when the word is retyped: quotes around a word
    // ("lheu" is "друг" in quotes, not "ЄдругЄ"). Counts of characters of a word of a line,
    // which is cut before 1 MiB: small, so that a judgement is small to copy.
    std::uint32_t kept_front = 0;
    std::uint32_t kept_back = 0;
    // A run inside that stays as typed too: the part of a compound kept in its own script
    // ("адрес" of "ЬФС-адресю", which is "MAC-адрес.").
    std::uint32_t kept_begin = 0;
    std::uint32_t kept_end = 0;
};

// How a word is one slip of the fingers from a word of a dictionary: by a key doubled, by other
// keys pressed wrong (two swapped, one added, one beside its own), or by a key dropped, which may
// have been any of them.
enum class Slip { none, doubled, pressed, dropped };

class WordJudge {
public:
    // `checks`: for each filter, the one that confirms it (WordFilter::recheck).
    WordJudge(const LayoutPair& pair, std::array<WordFilter, 2> filters,
              std::array<WordFilter, 2> checks, std::array<LetterModel, 2> models);

    // `word`: a piece of text between white space.
    Judgement judge(std::u32string_view word) const;

    const LayoutPair& pair() const noexcept { return pair_; }

    // Whether the word, or its reading on the other layout, is a dictionary's word in just
    // the mixture of cases it has ("iOS", "eBay"), not only in lower case.
    bool written_so(std::u32string_view word) const;

private:
    // The word, a face at its end judged apart.
    Judgement judge_face_aside(std::u32string_view word) const;
    // `word` as a whole, a face at its end included.
    Judgement judge_whole(std::u32string_view word) const;
    // The word without what is no letter of `side` at either end.
    std::u32string_view core(LayoutPair::Side side, std::u32string_view word) const noexcept;
    // `parts`: also when each of its parts between hyphens, dots and slashes is.
    bool known(LayoutPair::Side side, std::u32string_view core, bool parts = true) const;
    // Whether `core` is a word of the dictionary of `side` typed with one slip: two neighbouring
    // letters swapped, a letter dropped, doubled or added, or one typed with a key beside its own
    // on the row.
    // Words shorter than `min_letters` are one slip from some word of every dictionary.
    Slip near_known(LayoutPair::Side side, std::u32string_view core,
                    std::size_t min_letters = 4) const;
    bool never_retyped(LayoutPair::Side typed, std::u32string_view word) const;
    bool is_option(LayoutPair::Side typed, std::u32string_view word) const;
    bool is_dotted(LayoutPair::Side typed, std::u32string_view word) const;
    static bool is_quoted(std::u32string_view word);
    bool is_retyped_identifier(LayoutPair::Side typed, std::u32string_view word,
                               std::u32string_view retyped) const;
    // Whether the word is known retyped only once the quotes and brackets at its ends stay as
    // they are; if so, notes those ends in the judgement.
    bool known_inside(std::u32string_view word, Judgement& judgement) const;
    // Whether the word was typed half on each layout, the layout switched inside it ("ghbвіт"),
    // and one of the two parts retyped makes it a dictionary's word while the other does not:
    // if so, notes the part kept in the judgement.
    bool hybrid(std::u32string_view word, Judgement& judgement) const;
    // Whether the word is two parts joined by a hyphen of which one stays as typed and the other
    // is meant on the other layout ("ЕСЗ-порт" is "TCP-порт"); if so, notes the part kept as the
    // judgement's kept end.
    bool mixed_compound(std::u32string_view word, Judgement& judgement) const;

    const LayoutPair& pair_;
    std::array<WordFilter, 2> filters_;
    std::array<WordFilter, 2> checks_;
    std::array<LetterModel, 2> models_;
};

} // namespace nimbra::repair
