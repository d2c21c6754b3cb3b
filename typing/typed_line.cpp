#include "typing/typed_line.h"

namespace nimbra::typing {

namespace {

bool is_printable(char32_t c) noexcept {
    return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0);
}

} // namespace

char32_t TypedLine::character(const repair::KeyboardLayouts& layouts, Key key) noexcept {
    if (key.group >= layouts.keys.size()) {
        return 0;
    }
    const char32_t c = layouts.at(key.group, key.keycode, key.level);
    return is_printable(c) ? c : 0;
}

bool TypedLine::type(Key key) {
    const char32_t c = character(*layouts_, key);
    if (c == 0) {
        return false;
    }
    typed_ += c;
    shown_ += c;
    keys_.push_back(key);
    original_.push_back(key);
    return true;
}

void TypedLine::backspace() {
    if (typed_.empty()) {
        return;
    }
    typed_.pop_back();
    shown_.pop_back();
    keys_.pop_back();
    original_.pop_back();
}

void TypedLine::clear() {
    typed_.clear();
    shown_.clear();
    keys_.clear();
    original_.clear();
}

std::size_t TypedLine::word_start() const noexcept {
    const std::size_t space = shown_.find_last_of(U' ');
    return space == std::u32string::npos ? 0 : space + 1;
}

void TypedLine::show(std::size_t at, std::u32string_view text, const std::vector<Key>& keys) {
    for (std::size_t i = 0; i < text.size() && at + i < shown_.size(); ++i) {
        shown_[at + i] = text[i];
        keys_[at + i] = keys[i];
    }
}

} // namespace nimbra::typing
