#include "input_method/field_fix.h"

#include "conversion/utf8.h"
#include "repair/line_fix.h"
#include "repair/result_layout.h"
#include "repair/whole_text.h"

#include <algorithm>

namespace nimbra::input_method {

namespace {

bool blank_only(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) {
        return c == U' ' || c == U'\t' || c == U'\r' || c == U'\f' || c == U'\v';
    });
}

} // namespace

FixOutcome FieldFix::press(const Surrounding& field, FixScope scope) {
    const std::size_t cursor = std::min(field.cursor, field.text.size());
    const std::size_t anchor = std::min(field.anchor, field.text.size());
    const std::u32string_view text(field.text);
    // Text told before the keys that may have selected is not the field's any more, selection
    // or none: its edit would land where the cursor is now.
    if (may_hide_selection_ && !(told_since_keys_ && tells_selection_)) {
        return {FixOutcome::Kind::unsure, {}, std::nullopt};
    }
    if (last_) {
        const std::u32string_view shown = last_->shown;
        const std::size_t low = std::min(cursor, anchor);
        const std::size_t high = std::max(cursor, anchor);
        const bool selected = cursor != anchor && text.substr(low, high - low) == shown;
        const bool before = cursor == anchor && text.substr(0, cursor).ends_with(shown);
        if (selected || before) {
            Done done = std::move(*last_);
            FieldEdit edit{cursor - low, high - cursor, done.original};
            if (before) {
                edit = {shown.size(), 0, done.original};
            }
            FixOutcome outcome = replaced(edit, done.shown, done.original);
            outcome.kind = FixOutcome::Kind::undone;
            return outcome;
        }
        last_.reset();
    }
    const Surrounding clamped{field.text, cursor, anchor};
    return cursor != anchor ? fix_selection(clamped) : fix_before_cursor(clamped, scope);
}

FixOutcome FieldFix::fix_selection(const Surrounding& field) {
    const std::size_t low = std::min(field.cursor, field.anchor);
    const std::size_t high = std::max(field.cursor, field.anchor);
    std::u32string selected = field.text.substr(low, high - low);
    const std::string bytes = utf8::encode(selected);
    // The key was pressed on purpose: when no word needs repair, the whole selection changes.
    std::string result = repaired_words(bytes);
    if (result == bytes) {
        result = repair::retype_whole(layouts_, bytes);
    }
    return replaced({field.cursor - low, high - field.cursor, {}}, std::move(selected),
                    utf8::decode(result));
}

FixOutcome FieldFix::fix_before_cursor(const Surrounding& field, FixScope scope) {
    const std::u32string_view before = std::u32string_view(field.text).substr(0, field.cursor);
    const std::size_t newline = before.find_last_of(U"\n\u2028\u2029");
    const std::u32string_view line =
        newline == std::u32string_view::npos ? before : before.substr(newline + 1);
    if (blank_only(line)) {
        return {};
    }
    const std::string bytes = utf8::encode(line);
    std::optional<repair::LineFix> fix =
        repair::fix_line_end(layouts_, bytes, repaired_words(bytes), scope == FixScope::word);
    if (!fix) {
        return {FixOutcome::Kind::unchanged, {}, std::nullopt};
    }
    std::u32string original = utf8::decode(std::string_view(bytes).substr(fix->begin));
    const std::size_t erase = original.size();
    return replaced({erase, 0, {}}, std::move(original), utf8::decode(fix->text));
}

FixOutcome FieldFix::replaced(FieldEdit edit, std::u32string original, std::u32string result) {
    if (result == original) {
        return {FixOutcome::Kind::unchanged, {}, std::nullopt};
    }
    FixOutcome outcome{
        FixOutcome::Kind::repaired, std::move(edit),
        repair::layout_moved_to(layouts_, utf8::encode(original), utf8::encode(result))};
    outcome.edit.text = result;
    outcome.case_turned = caps_locked(utf8::encode(original));
    last_ = Done{std::move(result), std::move(original)};
    return outcome;
}

bool FieldFix::caps_locked(std::string_view text) const {
    if (repairer_ == nullptr) {
        return false;
    }
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (repairer_->caps_locked(text.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string FieldFix::repaired_words(std::string_view text) const {
    return repairer_ != nullptr ? repairer_->repair(text) : std::string(text);
}

} // namespace nimbra::input_method
