/*
 * Reads and edits the text before the cursor of one input context. Reading and deleting use the
 * client's surrounding text, counted in characters, while retyping sends key events alone. The
 * context is held by reference and must outlive the field.
 */
#include "auto/fcitx5/context_field.h"

#include "auto/fcitx5/context_text.h"

#include <fcitx-utils/keysym.h>

namespace nimbra::auto_fcitx5 {

namespace {

// The BackSpace key's X keycode.
constexpr int backspace_keycode = 22;

} // namespace

std::optional<std::u32string> ContextField::text_before_cursor(std::size_t at_most) {
    if (!tells_text(context_)) {
        return std::nullopt;
    }
    const fcitx::SurroundingText& surrounding = context_.surroundingText();
    // A selection gives no text at all, unlike a cursor at the start, which gives an empty one.
    if (surrounding.cursor() != surrounding.anchor()) {
        return std::nullopt;
    }
    const std::size_t cursor = surrounding.cursor();
    // Cursor 10 with at_most 4 reads characters 6 to 10; cursor 3 starts at 0, since the unsigned
    // subtraction would wrap.
    const std::size_t from = cursor > at_most ? cursor - at_most : 0;
    return characters_of(surrounding.text(), from, cursor);
}

void ContextField::commit(std::u32string_view text) {
    commit_characters(context_, text);
}

void ContextField::delete_before(std::size_t count) {
    if (count > 0) {
        // The offset is relative to the cursor: a count of 3 deletes from -3 up to it.
        context_.deleteSurroundingText(-static_cast<int>(count), static_cast<unsigned>(count));
    }
}

void ContextField::retype_with_keys(std::size_t erase, std::u32string_view text) {
    for (std::size_t i = 0; i < erase; ++i) {
        forward_key(fcitx::Key(FcitxKey_BackSpace, fcitx::KeyStates(),
                               backspace_keycode - static_cast<int>(keycode_offset_)));
    }
    // Committed text would overtake the keys, which the clients queue: the characters go as keys
    // too, each the keysym of its character.
    for (const char32_t c : text) {
        forward_key(fcitx::Key(fcitx::Key::keySymFromUnicode(c)));
    }
}

void ContextField::forward_key(const fcitx::Key& key) {
    context_.forwardKey(key, false);
    context_.forwardKey(key, true);
}

} // namespace nimbra::auto_fcitx5
