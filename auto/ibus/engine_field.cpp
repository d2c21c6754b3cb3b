#include "auto/ibus/engine_field.h"

#include <algorithm>
#include <memory>

namespace nimbra::auto_ibus {

namespace {

struct GFree {
    void operator()(void* memory) const noexcept { g_free(memory); }
};
struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// The BackSpace key's X keycode.
constexpr guint backspace_keycode = 22;

} // namespace

std::optional<std::u32string> EngineField::text_before_cursor(std::size_t at_most) {
    IBusText* told = nullptr;
    guint cursor = 0;
    guint anchor = 0;
    ibus_engine_get_surrounding_text(engine_, &told, &cursor, &anchor);
    // libibus gives a reference of its own with the text, whatever its header says: kept, every
    // text a client ever offered would stay in memory.
    const std::unique_ptr<IBusText, ObjectUnref> text(told);
    if (!text || cursor != anchor) {
        return std::nullopt;
    }
    // Walked in place, never copied whole: the text may be megabytes long.
    const gchar* start = ibus_text_get_text(text.get());
    const gchar* end =
        g_utf8_offset_to_pointer(start, std::min(cursor, ibus_text_get_length(text.get())));
    const gchar* from = end;
    for (std::size_t taken = 0; taken < at_most && from > start; ++taken) {
        from = g_utf8_prev_char(from);
    }
    glong length = 0;
    const std::unique_ptr<gunichar, GFree> characters(
        g_utf8_to_ucs4_fast(from, static_cast<glong>(end - from), &length));
    return std::u32string(reinterpret_cast<const char32_t*>(characters.get()),
                          static_cast<std::size_t>(length));
}

void EngineField::commit(std::u32string_view text) {
    if (text.empty()) {
        return;
    }
    static_assert(sizeof(gunichar) == sizeof(char32_t));
    const std::unique_ptr<gchar, GFree> utf8(
        g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text.data()),
                       static_cast<glong>(text.size()), nullptr, nullptr, nullptr));
    if (utf8) {
        // The engine takes the new, floating text over.
        ibus_engine_commit_text(engine_, ibus_text_new_from_string(utf8.get()));
    }
}

void EngineField::delete_before(std::size_t count) {
    if (count > 0) {
        ibus_engine_delete_surrounding_text(engine_, -static_cast<gint>(count),
                                            static_cast<guint>(count));
    }
}

void EngineField::retype_with_keys(std::size_t erase, std::u32string_view text) {
    for (std::size_t i = 0; i < erase; ++i) {
        forward_key(IBUS_KEY_BackSpace, backspace_keycode - keycode_offset_);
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
