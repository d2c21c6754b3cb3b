#pragma once
// Which keys end a word: those that give a sign ending a word on every layout of the keyboard.
// A key that is a letter on one of them never does: on us,ua the "." key is "ю", the "," key "б".

#include "repair/keyboard_layouts.h"

#include <cstdint>

namespace nimbra::typing {

// Space, Return and Tab, and a key that gives one of . , ! ? ; : on every layout at `level`.
bool ends_word(const repair::KeyboardLayouts& layouts, std::uint32_t keycode, std::uint8_t level);

// Return and Tab: the line is over (the text may have been sent, the focus moved), and nothing
// on it is repaired any more.
bool ends_line(const repair::KeyboardLayouts& layouts, std::uint32_t keycode, std::uint8_t level);

} // namespace nimbra::typing
