/*
 * Runs one press of the fix on an input context. The text around the cursor is cut to a window and
 * handed to the fix, whose edit is then applied to the same context. Edits are counted from the
 * cursor, so the text must not change between the reading and the edit.
 */
#include "auto/fcitx5/context_fix.h"

#include "auto/fcitx5/context_text.h"

#include <algorithm>

namespace nimbra::auto_fcitx5 {

using input_method::FieldEdit;
using input_method::FieldFix;
using input_method::fix_context_characters;
using input_method::FixOutcome;
using input_method::FixScope;
using input_method::Surrounding;

namespace {

std::optional<Surrounding> surrounding_of(const fcitx::InputContext& context) {
    if (!tells_text(context)) {
        return std::nullopt;
    }
    const fcitx::SurroundingText& surrounding = context.surroundingText();
    const std::size_t cursor = surrounding.cursor();
    const std::size_t anchor = surrounding.anchor();
    const std::size_t low = std::min(cursor, anchor);
    // The window ends with the selection. Were the limit 100, cursor 250 and anchor 240 would give
    // a start of 140, and so 110 and 100 within the window.
    const std::size_t from = low > fix_context_characters ? low - fix_context_characters : 0;
    return Surrounding{characters_of(surrounding.text(), from, std::max(cursor, anchor)),
                       cursor - from, anchor - from};
}

void apply(fcitx::InputContext& context, const FieldEdit& edit) {
    if (edit.before + edit.after > 0) {
        // Deleting comes before committing, as the counts hold for the cursor as read: before 3
        // and after 2 remove 5 characters from -3.
        context.deleteSurroundingText(-static_cast<int>(edit.before),
                                      static_cast<unsigned>(edit.before + edit.after));
    }
    commit_characters(context, edit.text);
}

} // namespace

std::optional<FixOutcome> fix_context(fcitx::InputContext& context, FieldFix& fix, FixScope scope) {
    const std::optional<Surrounding> field = surrounding_of(context);
    if (!field) {
        return std::nullopt;
    }
    FixOutcome outcome = fix.press(*field, scope);
    // Other outcomes leave the field untouched but still reach the caller.
    if (outcome.kind == FixOutcome::Kind::repaired || outcome.kind == FixOutcome::Kind::undone) {
        apply(context, outcome.edit);
    }
    return outcome;
}

} // namespace nimbra::auto_fcitx5
