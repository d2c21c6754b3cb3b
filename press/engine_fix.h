#pragma once
// Where the IBus engine serves the focused field, nimbra-fix's press is done by the engine, in
// the field's own text: no clipboard and no keys. It is asked first over its socket, as
// nimbra-auto is for its undo.

#include "press/press_options.h"

namespace nimbra::press {

enum class EngineFix {
    not_served, // no engine runs, or the field it serves tells no text: nimbra-fix does it itself
    repaired,
    undone,
    unchanged, // the text needs no change
    empty,     // nothing selected and no text before the cursor
    unsure,    // the field may hold a selection it has not told the engine: only a selection
               // nimbra-fix finds itself is repaired
};

// The press of `options` (the line or the word; a selection always goes first) done by the
// engine. Only the layout's repair word by word is asked of it; not_served at once when no engine
// listens, and when it does not answer within half a second.
EngineFix fixed_by_engine(const Options& options);

} // namespace nimbra::press
