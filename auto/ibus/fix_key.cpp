#include "auto/ibus/fix_key.h"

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

// How far before the selection or the cursor the fix looks: its line, or a selection just put in
// for the undo, and never the whole of a text that may be megabytes long.
constexpr guint context_characters = 10000;

std::optional<Surrounding> surrounding_of(IBusEngine* engine) {
    if ((engine->client_capabilities & IBUS_CAP_SURROUNDING_TEXT) == 0) {
        return std::nullopt;
    }
    IBusText* told = nullptr;
    guint cursor = 0;
    guint anchor = 0;
    ibus_engine_get_surrounding_text(engine, &told, &cursor, &anchor);
    // libibus gives a reference of its own with the text, whatever its header says.
    const std::unique_ptr<IBusText, ObjectUnref> text(told);
    if (!text) {
        return std::nullopt;
    }
    const guint length = ibus_text_get_length(text.get());
    cursor = std::min(cursor, length);
    anchor = std::min(anchor, length);
    const guint low = std::min(cursor, anchor);
    const guint from = low > context_characters ? low - context_characters : 0;
    const gchar* all = ibus_text_get_text(text.get());
    const gchar* start = g_utf8_offset_to_pointer(all, from);
    const gchar* end = g_utf8_offset_to_pointer(all, std::max(cursor, anchor));
    glong taken = 0;
    const std::unique_ptr<gunichar, GFree> characters(
        g_utf8_to_ucs4_fast(start, static_cast<glong>(end - start), &taken));
    static_assert(sizeof(gunichar) == sizeof(char32_t));
    return Surrounding{std::u32string(reinterpret_cast<const char32_t*>(characters.get()),
                                      static_cast<std::size_t>(taken)),
                       cursor - from, anchor - from};
}

void apply(IBusEngine* engine, const FieldEdit& edit) {
    if (edit.before + edit.after > 0) {
        ibus_engine_delete_surrounding_text(engine, -static_cast<gint>(edit.before),
                                            static_cast<guint>(edit.before + edit.after));
    }
    const std::unique_ptr<gchar, GFree> utf8(
        g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(edit.text.data()),
                       static_cast<glong>(edit.text.size()), nullptr, nullptr, nullptr));
    if (utf8 && *utf8 != '\0') {
        // The engine takes the new, floating text over.
        ibus_engine_commit_text(engine, ibus_text_new_from_string(utf8.get()));
    }
}

} // namespace

std::optional<FixOutcome> fix_field(IBusEngine* engine, FieldFix& fix, FixScope scope) {
    const std::optional<Surrounding> field = surrounding_of(engine);
    if (!field) {
        return std::nullopt;
    }
    FixOutcome outcome = fix.press(*field, scope);
    if (outcome.kind == FixOutcome::Kind::repaired || outcome.kind == FixOutcome::Kind::undone) {
        apply(engine, outcome.edit);
    }
    return outcome;
}

} // namespace nimbra::auto_ibus
