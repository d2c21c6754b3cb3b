#include "input_method/typist.h"

#include "conversion/utf8.h"
#include "input_method/key_level.h"
#include "typing/word_end.h"

#include <algorithm>
#include <vector>

namespace nimbra::input_method {

namespace {

// No chat line is longer; a client that sends keys without end gets no line without end, each
// word end repairing all of it.
constexpr std::size_t longest_line = 10000;
// How many characters typed after a replacement may wait with it for the client's text.
constexpr std::size_t longest_wait = 64;

// Whether a word can start after the character: a space, or a sign of ASCII ("(", "\"").
bool is_word_break(char32_t c) {
    const bool ascii_letter_or_digit =
        (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return c == U'\u00a0' || (c < 0x80 && !ascii_letter_or_digit);
}

} // namespace

Answer Typist::press(const KeyPress& press, Field& field) {
    own_resets_ = 0;
    // The client may tell its text only with its next change: until then, what is typed on
    // goes with the replacement.
    told_text(field);
    if (returning_) {
        returning_ = false;
        const std::optional<std::u32string> before = field.text_before_cursor(line_.size());
        if (!before || !before->ends_with(line_.text())) {
            forget();
        }
    }
    if (line_.size() >= longest_line) {
        forget();
    }
    const repair::KeyboardLayouts& layouts = session_.layouts();
    const std::size_t layout = session_.layout();
    const typing::Key key{press.keycode,
                          level_of(layouts, layout, press.keycode, press.shift, press.caps_lock),
                          static_cast<std::uint8_t>(layout)};
    if (typing::ends_word(layouts, key.keycode, key.level)) {
        learn();
        return end_word(key, press, field);
    }
    undo_.reset();
    if (!line_.type(key)) {
        // An arrow, Home, Delete, a function key: the cursor may be elsewhere now.
        forget();
        replaced_.reset();
        return Answer::pass_on;
    }
    learn();
    return type_on(line_.text().back(), press, field);
}

Answer Typist::type_on(char32_t typed, const KeyPress& press, Field& field) {
    // While a replacement waits for the client's text, what follows it must be counted with it;
    // a key the client handles at once would overtake the keys a repair forwarded.
    if (typed == press.client_types && !replaced_ && !erase_with_keys()) {
        return Answer::pass_on;
    }
    commit(std::u32string(1, typed), field);
    return Answer::handled;
}

Answer Typist::end_word(typing::Key key, const KeyPress& press, Field& field) {
    undo_.reset();
    const repair::KeyboardLayouts& layouts = session_.layouts();
    std::optional<typing::Correction> correction;
    if (session_.auto_repair() != nullptr && !line_.empty()) {
        correction = session_.auto_repair()->at_word_end(line_);
    }
    if (correction && !on_screen(line_.size() - correction->erase, field)) {
        // Changed behind the engine's back (a completion, a click it was not told of).
        forget();
        correction.reset();
    }
    caps_lock_off_ = correction && correction->case_turned;
    if (typing::ends_line(layouts, key.keycode, key.level)) {
        line_.clear();
        if (!correction) {
            replaced_.reset(); // the client has the key first
            return Answer::pass_on;
        }
        session_.set_layout(correction->layout);
        replace(correction->erase, correction->text, field);
        // The client has the line's end right after the replacement, before the engine hears
        // what it made of it: a late erasure would reach into the line after.
        replaced_.reset();
        // After forwarded keys, the line's end too: it must not overtake them.
        return erase_with_keys() ? Answer::forward : Answer::pass_on;
    }
    const typing::Key typed = key;
    std::size_t begin = line_.size();
    if (correction) {
        begin -= correction->erase;
        line_.show(begin, correction->text, correction->keys);
        session_.set_layout(correction->layout);
        // The ending key comes out as it does on the repaired word's layout: "?" -> ",".
        key.group = static_cast<std::uint8_t>(correction->layout);
    }
    line_.type(key);
    const char32_t ending = line_.text().back();
    if (!correction) {
        return type_on(ending, press, field);
    }
    Undo undo{begin, correction->text + ending,
              correction->as_typed + layouts.at(typed.group, typed.keycode, typed.level), typed};
    replace(correction->erase, undo.shown, field);
    undo_ = std::move(undo);
    return Answer::handled;
}

void Typist::backspace() {
    own_resets_ = 0;
    replaced_.reset(); // the client erases before it hears of a late erasure
    undo_.reset();     // it erases the ending key, and the repair stays
    lesson_.reset();
    line_.backspace();
}

void Typist::learn() {
    if (lesson_) {
        session_.exceptions().add(*lesson_);
        lesson_.reset();
    }
}

bool Typist::undo(Field& field) {
    own_resets_ = 0;
    told_text(field);
    replaced_.reset();
    if (!undo_) {
        return false;
    }
    if (!on_screen(undo_->begin, field)) {
        // The program changed the text after the repair (a completion): the key is its own.
        forget();
        return false;
    }
    const Undo undo = std::move(*undo_);
    undo_.reset();
    replace(undo.shown.size(), undo.as_typed, field);
    // The line as the user typed it again: the words with their own keys, the ending key too.
    line_.backspace();
    std::vector<typing::Key> keys;
    for (std::size_t at = undo.begin; at < line_.size(); ++at) {
        keys.push_back(line_.typed_key(at));
    }
    const std::u32string_view words =
        std::u32string_view(undo.as_typed).substr(0, undo.as_typed.size() - 1);
    line_.show(undo.begin, words, keys);
    line_.type(undo.ending);
    // Back to the layout the user typed the word on that the repair changed last; that word is
    // learned once the user types on.
    const std::size_t learned = typing::last_changed_word(words, undo.shown);
    session_.set_layout(line_.typed_key(undo.begin + learned).group);
    lesson_ = utf8::encode(typing::word_at(words, learned));
    return true;
}

bool Typist::on_screen(std::size_t begin, Field& field) const {
    if (!surrounding_text_) {
        return true; // nothing to tell otherwise
    }
    const std::u32string& shown = line_.text();
    // The line, and the character before it if there is one.
    const std::optional<std::u32string> before = field.text_before_cursor(shown.size() + 1);
    if (!before || !before->ends_with(shown)) {
        return false;
    }
    const std::size_t line_start = before->size() - shown.size();
    return begin > 0 || line_start == 0 || is_word_break((*before)[line_start - 1]);
}

void Typist::forget() {
    line_.clear();
    undo_.reset();
    lesson_.reset();
    returning_ = false;
}

void Typist::leave() {
    undo_.reset();
    lesson_.reset();
    // The next field may count otherwise.
    replaced_.reset();
    counts_bytes_ = false;
    if (surrounding_text_) {
        returning_ = !line_.empty();
    } else {
        forget();
    }
}

void Typist::reset() {
    if (own_resets_ > 0) {
        --own_resets_;
    } else {
        forget();
    }
}

void Typist::replace(std::size_t erase, const std::u32string& text, Field& field) {
    if (erase_with_keys()) {
        field.retype_with_keys(erase, text);
        own_resets_ += erase;
        return;
    }
    replace_in_text(erase, text, field);
}

void Typist::replace_in_text(std::size_t erase, std::u32string_view text, Field& field) {
    replaced_.reset();
    std::size_t count = erase;
    // The character before those erased too, to tell what is left of them afterwards.
    const std::optional<std::u32string> before = field.text_before_cursor(erase + 1);
    if (erase > 0 && before && before->size() >= erase) {
        const std::u32string_view erased =
            std::u32string_view(*before).substr(before->size() - erase);
        const std::size_t bytes = utf8::encode(erased).size();
        if (counts_bytes_) {
            count = bytes;
        } else if (bytes != erase) {
            // Only letters beyond ASCII tell the client's count.
            replaced_ = Replaced{before->substr(0, before->size() - erase), std::u32string(erased),
                                 std::u32string(text)};
        }
    }
    field.delete_before(count);
    field.commit(text);
}

void Typist::commit(std::u32string_view text, Field& field) {
    if (replaced_) {
        replaced_->committed += text;
        if (replaced_->committed.size() > longest_wait) {
            replaced_.reset(); // the client tells no text, or not of this
        }
    }
    field.commit(text);
}

void Typist::told_text(Field& field) {
    if (!replaced_) {
        return;
    }
    const Replaced& done = *replaced_;
    const std::optional<std::u32string> now =
        field.text_before_cursor(done.before.size() + done.erased.size() + done.committed.size());
    if (!now) {
        return;
    }
    // Counted in bytes, the deletion erased the last characters whose UTF-8 the count sent
    // reaches into: the characters before them are left.
    const std::size_t sent = done.erased.size();
    std::size_t bytes = 0;
    std::size_t left = done.erased.size();
    while (left > 0 && bytes < sent) {
        bytes += utf8::encoded_length(done.erased[--left]);
    }
    if (left > 0) {
        const std::u32string rest = done.erased.substr(0, left) + done.committed;
        if (now->ends_with(done.before + rest)) {
            counts_bytes_ = true;
            const std::u32string committed = done.committed;
            replaced_.reset();
            field.delete_before(utf8::encode(rest).size());
            field.commit(committed);
            return;
        }
    }
    const bool whole =
        done.before.empty() ? *now == done.committed : now->ends_with(done.before + done.committed);
    if (whole) {
        replaced_.reset();
    }
    // Else the client has not told its text since: it may yet.
}

} // namespace nimbra::input_method
