#pragma once
// The whole text retyped between the user's layouts, for when no dictionary can tell its words
// apart: from the layout whose letters it has more of to the other.

#include "repair/keyboard_layouts.h"

#include <string>
#include <string_view>

namespace nimbra::repair {

// `text` (well-formed UTF-8) retyped between the first Latin layout of `layouts` and the first
// other one: from the Latin layout when it has more Latin letters than letters of the other,
// from the other when fewer, and unchanged on a tie.
std::string retype_whole(const KeyboardLayouts& layouts, std::string_view text);

// Whether retype_whole can change anything: `layouts` has a Latin layout and another one.
bool retypes_whole(const KeyboardLayouts& layouts);

} // namespace nimbra::repair
