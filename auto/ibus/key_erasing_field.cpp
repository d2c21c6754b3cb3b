#include "auto/ibus/key_erasing_field.h"

#include <algorithm>
#include <utility>

namespace nimbra::auto_ibus {

namespace {

// How much of the text before the erased characters is kept to tell the keys done: more than the
// typing and the fix key look at (a line, or the fix's context).
constexpr std::size_t kept_characters = 10002;

std::u32string last(std::u32string_view text, std::size_t count) {
    return std::u32string(text.substr(text.size() - std::min(count, text.size())));
}

} // namespace

std::optional<std::u32string> KeyErasingField::text_before_cursor(std::size_t at_most) {
    if (!kept_) {
        return client_.text_before_cursor(at_most);
    }
    return last(*kept_ + held_, at_most);
}

void KeyErasingField::commit(std::u32string_view text) {
    if (kept_) {
        held_ += text;
    } else {
        client_.commit(text);
    }
}

void KeyErasingField::delete_before(std::size_t count) {
    if (count == 0) {
        return;
    }
    if (kept_) {
        // What is still held is taken back unsent; the keys erase only what the client has.
        const std::size_t unsent = std::min(count, held_.size());
        held_.resize(held_.size() - unsent);
        count -= unsent;
        const std::size_t erased = std::min(count, kept_->size());
        kept_->resize(kept_->size() - erased);
        if (count > 0) {
            client_.retype_with_keys(count, U"");
        }
        return;
    }
    const std::optional<std::u32string> before =
        client_.text_before_cursor(kept_characters + count);
    if (!before) {
        // Nothing told to check the keys against: the client's own deletion is all there is.
        client_.delete_before(count);
        return;
    }
    kept_cut_ = before->size() >= kept_characters + count;
    kept_ = before->substr(0, before->size() - std::min(count, before->size()));
    client_.retype_with_keys(count, U"");
}

void KeyErasingField::retype_with_keys(std::size_t erase, std::u32string_view text) {
    if (kept_) {
        // Its keys after the ones still to be done, its text after theirs.
        delete_before(erase);
        commit(text);
        return;
    }
    client_.retype_with_keys(erase, text);
}

std::optional<std::vector<HeldKey>> KeyErasingField::told() {
    if (!kept_) {
        return std::nullopt;
    }
    const std::size_t asked = kept_->size() + (kept_cut_ ? 0 : 1);
    const std::optional<std::u32string> before = client_.text_before_cursor(asked);
    if (!before || *before != *kept_) {
        return std::nullopt;
    }
    return release();
}

std::vector<HeldKey> KeyErasingField::release() {
    kept_.reset();
    kept_cut_ = false;
    client_.commit(std::exchange(held_, std::u32string()));
    return std::exchange(keys_, {});
}

} // namespace nimbra::auto_ibus
