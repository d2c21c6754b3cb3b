#pragma once
// Whether a word just finished was typed in the wrong layout, surely enough to repair it while
// the user types on, and what to type instead.

#include "correction.h"
#include "exceptions.h"
#include "repairer.h"
#include "typed_line.h"

#include <optional>

namespace nimbra::typing {

class AutoRepair {
public:
    // All three must outlive it.
    AutoRepair(const repair::Repairer& repairer, const repair::KeyboardLayouts& layouts,
               const Exceptions& exceptions)
        : repairer_(repairer), layouts_(layouts), exceptions_(exceptions) {}

    // The correction to make for the last word of `line` (which ends with the word, before the
    // key that ended it), judged with the words before it on the line as they were typed; none
    // unless it is sure. A word of three letters or more that a dictionary knows as typed is never
    // touched, nor a learned exception, nor one already repaired; a short word (two letters or
    // fewer) and one that no dictionary knows retyped are repaired only when the nearest longer
    // word before them reads retyped too. Words just before it that the repair now retypes too are
    // taken back with it, as long as they are on screen as typed ("zr cghfdb": «як справи»).
    std::optional<Correction> at_word_end(const TypedLine& line) const;

private:
    struct Word {
        std::size_t begin;
        std::size_t end;
    };
    std::size_t letters(std::u32string_view word) const;
    // Whether the word as typed is one to leave alone whatever the repair says of it.
    bool kept(std::u32string_view word) const;
    // Whether the word is on screen as the user typed it, all of it in one group.
    static bool untouched(const TypedLine& line, const Word& word);
    // The layout whose keys type `text`, other than `typed`.
    std::optional<std::size_t> layout_typing(std::u32string_view text, std::size_t typed) const;

    const repair::Repairer& repairer_;
    const repair::KeyboardLayouts& layouts_;
    const Exceptions& exceptions_;
};

} // namespace nimbra::typing
