#pragma once
// Whether a word just finished was typed in the wrong layout, surely enough to repair it while
// the user types on, and what to type instead.

#include "repair/repairer.h"
#include "typing/correction.h"
#include "typing/exceptions.h"
#include "typing/typed_line.h"

#include <optional>

namespace nimbra::typing {

class AutoRepair {
public:
    // All three must outlive it.
    AutoRepair(const repair::Repairer& repairer, const repair::KeyboardLayouts& layouts,
               const Exceptions& exceptions)
        : repairer_(repairer), layouts_(layouts), exceptions_(exceptions) {}

    // The correction to make for the last word of `line` (which ends with the word, before the
    // key that ended it), judged with the words before it on the line as they are on screen (a
    // word typed right after a repair reads so beside the repaired words, not beside the keys they
    // were typed with); none
    // unless it is sure. A word of three letters or more that a dictionary knows as typed is never
    // touched, nor a learned exception, nor one already repaired, nor signs alone; a short word
    // (two letters or fewer) and one that no dictionary knows retyped are repaired only when the
    // nearest longer word before them reads retyped too. Words just before it that the repair now
    // retypes too are taken back with it, as long as they are on screen as typed ("zr cghfdb":
    // «як справи»). On a line typed with Caps Lock on by mistake ("hELLO", "gHBDSN") each word
    // gets its case turned as it ends, and the correction says so; and
    // «як справи»); and a word typed right on another layout than the words just before it takes
    // those back alone («ВТІб ше ші still»: «DNS, it is still»).
    std::optional<Correction> at_word_end(const TypedLine& line) const;

private:
    struct Word {
        std::size_t begin;
        std::size_t end;
    };
    struct Reading;

    std::size_t letters(std::u32string_view word) const;
    // Two to four letters, all capitals: "DNS,".
    bool is_acronym(std::u32string_view word) const;
    // Whether the word as typed is one to leave alone whatever the repair says of it.
    bool kept(std::u32string_view word) const;
    // Whether the word is on screen as the user typed it, all of it in one group.
    static bool untouched(const TypedLine& line, const Word& word);
    // Whether the last word, which the repair retypes, is sure enough alone or by the words
    // before it.
    bool sure_of_last(const Reading& reading) const;
    // Where the run of words before the word at `end` starts that are taken back with it: words
    // typed in `group` (any, if none) that the repair retypes and nobody has touched. `settles`:
    // the later word settles words of both languages too.
    std::size_t taken_back(const TypedLine& line, const Reading& reading, std::size_t end,
                           std::optional<std::uint8_t> group, bool settles) const;
    // The keys that type each word of `text` on `layout`, or else on a layout that types it.
    std::optional<std::vector<Key>> keys_by_word(std::u32string_view text,
                                                 std::size_t layout) const;
    // The correction from the word `start` on (or from the first word after it that can be
    // typed), the keyboard locked to `layout` after it, or else to any layout but `avoid`.
    std::optional<Correction> correction_from(const Reading& reading, std::size_t start,
                                              std::optional<std::size_t> layout,
                                              std::size_t avoid) const;
    // The correction of the last word of a line typed with Caps Lock on by mistake: its case
    // turned, and its layout too when it was typed on the wrong one.
    std::optional<Correction> case_turned(const TypedLine& line, const Reading& reading) const;
    // The correction for the words before a last word that the repair leaves as it is.
    std::optional<Correction> settled_by_last(const TypedLine& line, const Reading& reading) const;

    const repair::Repairer& repairer_;
    const repair::KeyboardLayouts& layouts_;
    const Exceptions& exceptions_;
};

} // namespace nimbra::typing
