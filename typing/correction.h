#pragma once
// What nimbra-auto types in place of words it repairs.

#include "typing/typed_line.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::typing {

struct Correction {
    std::size_t erase = 0;   // characters to erase before the ending key
    std::u32string text;     // what to type instead (the ending key is retyped after)
    std::size_t layout = 0;  // the group to lock afterwards (the layout of the repaired word)
    std::u32string as_typed; // what was erased, for undo
    std::vector<Key> keys;   // the keys that type `text` on `layout`, one a character
    // The line was typed with Caps Lock on by mistake, and `text` has its case turned: the
    // keyboard's Caps Lock is to be switched off with it.
    bool case_turned = false;
};

// Where the last word of `as_typed` starts that `shown` (as long, character for character) has
// otherwise: the word the user meant as typed, which an undo teaches. A repair may take back
// words before a last word it leaves alone.
std::size_t last_changed_word(std::u32string_view as_typed, std::u32string_view shown);

// Whether a word of `text` (between spaces and hyphens) mixes Latin and Cyrillic letters
// («ghbвіт»): never a repair's.
bool mixes_scripts(std::u32string_view text);

// The word of `text` (words between spaces) that starts at `at`.
std::u32string_view word_at(std::u32string_view text, std::size_t at);

} // namespace nimbra::typing
