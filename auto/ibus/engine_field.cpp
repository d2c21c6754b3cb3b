#include "auto/ibus/engine_field.h"

#include "auto/ibus/client_text.h"

#include <algorithm>

namespace nimbra::auto_ibus {

namespace {

// The BackSpace key's X keycode.
constexpr guint backspace_keycode = 22;

} // namespace

std::optional<std::u32string> EngineField::text_before_cursor(std::size_t at_most) {
    const SurroundingText surrounding = surrounding_text(engine_);
    IBusText* text = surrounding.text.get();
    if (text == nullptr || surrounding.cursor != surrounding.anchor) {
        return std::nullopt;
    }
    // Walked in place, never copied whole: the text may be megabytes long.
    const gchar* start = ibus_text_get_text(text);
    const gchar* end =
        g_utf8_offset_to_pointer(start, std::min(surrounding.cursor, ibus_text_get_length(text)));
    const gchar* from = end;
    for (std::size_t taken = 0; taken < at_most && from > start; ++taken) {
        from = g_utf8_prev_char(from);
    }
    return characters_between(from, end);
}

void EngineField::commit(std::u32string_view text) {
    commit_characters(engine_, text);
}

void EngineField::delete_before(std::size_t count) {
    if (count > 0) {
        ibus_engine_delete_surrounding_text(engine_, -static_cast<gint>(count),
                                            static_cast<guint>(count));
    }
}

void EngineField::retype_with_keys(std::size_t erase, std::u32string_view text) {
    for (std::size_t i = 0; i < erase; ++i) {
        forward_key(IBUS_KEY_BackSpace, backspace_keycode - keys_.offset());
    }
    // Committed text would overtake the keys, which the clients queue: the characters go as keys
    // too, each the keysym of its character.
    for (const char32_t c : text) {
        forward_key(ibus_unicode_to_keyval(c), 0);
    }
}

void EngineField::forward_key(guint keyval, guint keycode) const {
    ibus_engine_forward_key_event(engine_, keyval, keycode, 0);
    ibus_engine_forward_key_event(engine_, keyval, keycode, IBUS_RELEASE_MASK);
}

} // namespace nimbra::auto_ibus
