#include "auto/ibus/fix_key.h"

#include "auto/ibus/client_text.h"
#include "conversion/utf8.h"

#include <algorithm>
#include <utility>

namespace nimbra::auto_ibus {

using input_method::FieldEdit;
using input_method::FieldFix;
using input_method::FixOutcome;
using input_method::FixScope;
using input_method::Surrounding;

namespace {

constexpr guint context_characters = input_method::fix_context_characters;

std::optional<Surrounding> surrounding_of(IBusEngine* engine, KeyErasingField* erasing) {
    if ((engine->client_capabilities & IBUS_CAP_SURROUNDING_TEXT) == 0) {
        return std::nullopt;
    }
    if (erasing != nullptr && erasing->holding()) {
        // The client's own text still shows what the keys are erasing.
        std::optional<std::u32string> before = erasing->text_before_cursor(context_characters);
        if (!before) {
            return std::nullopt;
        }
        const std::size_t cursor = before->size();
        return Surrounding{std::move(*before), cursor, cursor};
    }
    const SurroundingText surrounding = surrounding_text(engine);
    IBusText* text = surrounding.text.get();
    if (text == nullptr) {
        return std::nullopt;
    }
    guint cursor = surrounding.cursor;
    guint anchor = surrounding.anchor;
    const guint length = ibus_text_get_length(text);
    cursor = std::min(cursor, length);
    anchor = std::min(anchor, length);
    const guint low = std::min(cursor, anchor);
    const guint from = low > context_characters ? low - context_characters : 0;
    const gchar* all = ibus_text_get_text(text);
    const gchar* start = g_utf8_offset_to_pointer(all, from);
    const gchar* end = g_utf8_offset_to_pointer(all, std::max(cursor, anchor));
    return Surrounding{characters_between(start, end), cursor - from, anchor - from};
}

// The bytes of the characters' UTF-8, for a client that counts its deletions so.
std::size_t bytes_of(std::u32string_view characters) {
    return utf8::encode(characters).size();
}

void apply(IBusEngine* engine, const Surrounding& field, FieldEdit edit,
           input_method::Typist& typist, input_method::Field& client, KeyErasingField* erasing) {
    if (erasing != nullptr) {
        // A commit replaces the selection; before the cursor, keys erase, one a character.
        if (field.cursor == field.anchor) {
            erasing->delete_before(edit.before);
        }
        erasing->commit(edit.text);
        return;
    }
    if (field.cursor == field.anchor && edit.after == 0) {
        // As a repair as typed is made, and checked the same way.
        typist.replace_in_text(edit.before, edit.text, client);
        return;
    }
    if (typist.counts_bytes()) {
        const std::u32string_view text(field.text);
        const std::size_t before = std::min(edit.before, field.cursor);
        edit.before = bytes_of(text.substr(field.cursor - before, before));
        edit.after = bytes_of(text.substr(field.cursor, edit.after));
    }
    if (edit.before + edit.after > 0) {
        ibus_engine_delete_surrounding_text(engine, -static_cast<gint>(edit.before),
                                            static_cast<guint>(edit.before + edit.after));
    }
    commit_characters(engine, edit.text);
}

} // namespace

std::optional<FixOutcome> fix_field(IBusEngine* engine, FieldFix& fix, FixScope scope,
                                    input_method::Typist& typist, input_method::Field& client,
                                    KeyErasingField* erasing) {
    const std::optional<Surrounding> field = surrounding_of(engine, erasing);
    if (!field) {
        return std::nullopt;
    }
    FixOutcome outcome = fix.press(*field, scope);
    if (outcome.kind == FixOutcome::Kind::repaired || outcome.kind == FixOutcome::Kind::undone) {
        apply(engine, *field, outcome.edit, typist, client, erasing);
    }
    return outcome;
}

} // namespace nimbra::auto_ibus
