#pragma once
// The client's text as fcitx5 holds it for an input context (UTF-8, its cursor and anchor
// counted in characters), and text committed back to it: for the typing and the fix key alike.

#include <cstddef>
#include <fcitx/inputcontext.h>
#include <string>
#include <string_view>

namespace nimbra::auto_fcitx5 {

// Whether the client tells its text around the cursor, and has told it.
bool tells_text(const fcitx::InputContext& context);

// The characters from `from` to `to` of the UTF-8 text, walked in place: it may be megabytes long.
// Out of range: as far as the text goes.
std::u32string characters_of(const std::string& text, std::size_t from, std::size_t to);

// Commits the text at the cursor (nothing for an empty one).
void commit_characters(fcitx::InputContext& context, std::u32string_view text);

} // namespace nimbra::auto_fcitx5
