#pragma once
// Which of the keyboard's layouts a repaired text is typed in: the layout nimbra-fix locks the
// keyboard to after its paste, and the IBus engine types on in after its fix key, so that the
// user types on in the layout of the result.

#include "repair/keyboard_layouts.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace nimbra::repair {

// The layout (its place in `layouts`) that the change from `before` to `after` (both well-formed
// UTF-8) moved the text into: the one whose keys give the most of the letters of `after`, counting
// only the letters that some layout's keys do not give (a letter as the repair takes it: what a
// key gives in two cases). The first such layout on a tie. nullopt when the change leaves as
// many of those letters of each layout as there were, or `after` holds none.
std::optional<std::size_t> layout_moved_to(const KeyboardLayouts& layouts, std::string_view before,
                                           std::string_view after);

} // namespace nimbra::repair
