/*
 * Models a text field as a string with two byte offsets, the cursor and an optional anchor, and
 * the selection is whatever lies between them. The constructor reads the marks into this state,
 * select() and reselect() move one end, and paste() replaces the selected range and leaves the
 * cursor after the new text. A paste also sets the clipboard and returns the clock as text, which
 * selected_since() can compare with the time of the selection.
 */
#include "tests/fix/fake_desktop.h"

#include "press/press_options.h"

#include <algorithm>

namespace nimbra::press::testing {

namespace {

// The byte where the character before `at` begins.
std::size_t back(const std::string& text, std::size_t at) {
    // Takes at least one byte, then skips UTF-8 continuation bytes: from 4 in "Пр" it passes 3 and
    // stops at 2. The offset must be above 0, which reselect() checks.
    do {
        --at;
    } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80);
    return at;
}

} // namespace

FakeDesktop::FakeDesktop(const std::string& field) {
    for (const char c : field) {
        if (c == '|' || c == ']') {
            cursor_ = text_.size();
        } else if (c == '[') {
            anchor_ = text_.size();
        } else {
            text_ += c;
        }
    }
}

std::string FakeDesktop::selected() const {
    if (!anchor_ || *anchor_ == cursor_) {
        return {};
    }
    // The anchor may lie on either side of the cursor: reselect() moves the cursor back from it.
    const auto [from, to] = std::minmax(*anchor_, cursor_);
    return text_.substr(from, to - from);
}

std::string FakeDesktop::selection() {
    const std::string own = offers_selection ? selected() : std::string();
    return own.empty() ? other_selection : own;
}

bool FakeDesktop::selection_in_focus() {
    return !selected().empty() || other_selection.empty();
}

bool FakeDesktop::selected_since(const std::string& when) {
    return !when.empty() && selected_at > std::stol(when);
}

bool FakeDesktop::selection_shown(const std::string&) {
    return shown;
}

std::string FakeDesktop::select(const std::string& keys) {
    if (keys != select_to_start_keys) {
        return {};
    }
    anchor_ = 0;
    return selected();
}

std::optional<std::string> FakeDesktop::reselect(std::size_t steps, const std::string&) {
    ++reselects;
    // An existing anchor stays, so the steps extend that selection instead of starting another.
    if (!anchor_) {
        anchor_ = cursor_;
    }
    for (; steps > 0 && cursor_ > 0; --steps) {
        cursor_ = back(text_, cursor_);
    }
    // Happens with no steps or at the start of the field. The anchor is dropped so that no empty
    // selection remains.
    if (selected().empty()) {
        anchor_.reset();
        return std::nullopt;
    }
    return selected();
}

void FakeDesktop::collapse() {
    if (anchor_) {
        cursor_ = std::max(cursor_, *anchor_);
        anchor_.reset();
    }
}

Pasted FakeDesktop::paste(const std::string& text, const std::string&) {
    // The clipboard takes the text before the outcome is looked at, so it holds it even when
    // nothing reaches the field.
    held = text_clipboard(text);
    if (outcome == Pasted::Outcome::no_typing) {
        return {outcome, "the desktop sends no keys"};
    }
    if (outcome == Pasted::Outcome::not_taken) {
        return {outcome, {}};
    }
    std::size_t from = cursor_;
    if (anchor_) {
        from = std::min(cursor_, *anchor_);
        text_.erase(from, std::max(cursor_, *anchor_) - from);
        anchor_.reset();
    }
    text_.insert(from, text);
    cursor_ = from + text.size();
    return {outcome, {}, std::to_string(now)};
}

void FakeDesktop::leave(const std::string& text) {
    held = text_clipboard(text);
}

bool FakeDesktop::lock_layout(const std::string& layout) {
    locked = layout;
    return true;
}

Kept text_clipboard(const std::string& text) {
    Kept kept;
    if (!text.empty()) {
        kept.offers.push_back({"UTF8_STRING", "UTF8_STRING", 8, text});
    }
    return kept;
}

} // namespace nimbra::press::testing
