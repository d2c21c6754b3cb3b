#pragma once
// The keys that type a text on one layout, as a user would type it there.

#include "repair/keyboard_layouts.h"
#include "typing/typed_line.h"

#include <optional>
#include <string_view>
#include <vector>

namespace nimbra::typing {

// For each character of `text`, the first key in the keymap's order (the main block before the
// keypad) that gives it on `layout`, at level 0 if it can; none when a character is on no key.
std::optional<std::vector<Key>> keys_for(const repair::KeyboardLayouts& layouts, std::size_t layout,
                                         std::u32string_view text);

} // namespace nimbra::typing
