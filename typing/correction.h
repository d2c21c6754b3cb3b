#pragma once
// What nimbra-auto types in place of words it repairs.

#include "typed_line.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nimbra::typing {

struct Correction {
    std::size_t erase = 0;   // characters to erase before the ending key
    std::u32string text;     // what to type instead (the ending key is retyped after)
    std::size_t layout = 0;  // the group to lock afterwards (the layout of the repaired word)
    std::u32string as_typed; // what was erased, for undo
    std::vector<Key> keys;   // the keys that type `text` on `layout`, one a character
};

} // namespace nimbra::typing
