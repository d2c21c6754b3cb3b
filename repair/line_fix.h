#pragma once
// The end of a line typed before the cursor, repaired for a key pressed on purpose (nimbra-fix's
// shortcut, the IBus engine's fix key): only the words typed in the wrong layout change, and
// where the repair finds none, the key was pressed all the same, so the last word with letters
// (the one just typed) is retyped whole.

#include "repair/keyboard_layouts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::repair {

// `line` from byte `begin` on becomes `text`.
struct LineFix {
    std::size_t begin = 0;
    std::string text;
};

// Where the last word of `line` begins (words are between blanks); the line's size when it
// holds only blanks.
std::size_t last_word_begin(std::string_view line);

// What replaces the end of `line` (well-formed UTF-8, no newline), given `repaired`, the line
// repaired word by word (the line itself without the dictionaries): from the first word that
// changed on, the words before it left as they are in the field; with `word_only` the last word
// and the blanks after it. When the repair changed nothing, the last word with letters and what
// follows it, retyped whole. nullopt when nothing changes.
std::optional<LineFix> fix_line_end(const KeyboardLayouts& layouts, std::string_view line,
                                    std::string_view repaired, bool word_only);

} // namespace nimbra::repair
