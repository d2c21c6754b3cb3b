#include "typing/decider.h"

#include "conversion/utf8.h"
#include "repair/language.h"
#include "typing/word_end.h"

#include <algorithm>

namespace nimbra::typing {

namespace {

// Modifiers that make a key a shortcut (Control, Alt, Super) or give a level the line does not
// follow (AltGr).
constexpr std::uint16_t chord_modifiers =
    modifier::control | modifier::alt | modifier::super | modifier::altgr;
// Buttons 4 to 7 scroll: they move no text cursor.
constexpr std::uint32_t last_clicking_button = 3;

// The modifiers a daemon's key is told apart by; Caps Lock and Num Lock do not count.
constexpr std::uint16_t key_modifiers =
    modifier::shift | modifier::control | modifier::alt | modifier::super;

std::string utf8_of(std::u32string_view text) {
    return utf8::encode(text);
}

// A chord that neither moves the cursor nor changes the text (copy, save), which a word may go
// on after: Ctrl or Ctrl+Shift with C, S or Insert, named by the key's Latin letter as programs
// read shortcuts on any layout.
bool keeps_word(const repair::KeyboardLayouts& layouts, std::uint32_t keycode,
                std::uint32_t insert_key, std::uint16_t modifiers) {
    if ((modifiers & chord_modifiers) != modifier::control) {
        return false;
    }
    if (insert_key != 0 && keycode == insert_key) {
        return (modifiers & modifier::shift) == 0; // Ctrl+Insert copies; Shift+Insert pastes
    }
    for (std::size_t group = 0; group < layouts.keys.size(); ++group) {
        const char32_t c = layouts.at(group, keycode, 0);
        if (c >= U'a' && c <= U'z') {
            return c == U'c' || c == U's';
        }
    }
    return false;
}

} // namespace

Decider::Decider(KeyOutput& output, const repair::KeyboardLayouts& layouts, Exceptions& exceptions,
                 Say log, Say unsaved)
    : output_(output), layouts_(layouts), exceptions_(exceptions), log_(std::move(log)),
      unsaved_(std::move(unsaved)), line_(layouts) {}

void Decider::set_keyboard(Keys keys, const repair::Repairer* repairer) {
    keys_ = std::move(keys);
    repairer_ = repairer;
    forget();
    before_chord_.reset();
}

Decider::Heard Decider::press(const Press& key) {
    pressed_at_[key.keycode] = key.time;
    caps_lock_ = (key.modifiers & modifier::caps_lock) != 0;
    if (is_modifier(key.keycode)) {
        return Heard::key; // what it changes comes with the state of the keys after it
    }
    if (undo_waiting_) {
        undo_waiting_ = false; // a key came first: that BackSpace only erased
        erase_one();
    }
    at_return_.reset(); // its Return was not held back
    if (keys_.pause != 0 && key.keycode == keys_.pause &&
        (key.modifiers & key_modifiers) == keys_.pause_modifiers) {
        lesson_.reset();
        return Heard::pause_key;
    }
    if (key.late) {
        // Where it went, and whether it was a secret's, is not known: nothing of the line is
        // typed anywhere.
        if (!line_.empty() || last_) {
            log("a key read late: the line is forgotten");
        }
        forget();
        before_chord_.reset();
        window_ = 0;
        return Heard::key;
    }
    if (key.focus.window != window_) {
        window_ = key.focus.window;
        forget();
        before_chord_.reset();
    }
    not_reading_ = !paused_ && repairer_ != nullptr && !key.focus.readable;
    if (paused_ || repairer_ == nullptr || !key.focus.readable) {
        forget();
        before_chord_.reset();
        return Heard::key;
    }
    if (keys_.repair != 0 && key.keycode == keys_.repair &&
        (key.modifiers & key_modifiers) == keys_.repair_modifiers) {
        return Heard::repair_key; // fresh_ stays for undo_fresh()
    }
    const bool fresh = std::exchange(fresh_, false);
    type_key(key, fresh);
    return Heard::key;
}

void Decider::type_key(const Press& key, bool fresh) {
    if ((key.modifiers & chord_modifiers) != 0 && cursor_back_ == 0 &&
        keeps_word(layouts_, key.keycode, keys_.insert, key.modifiers)) {
        fresh_ = fresh;
        return; // Ctrl+C, Ctrl+S: the word goes on
    }
    if ((key.modifiers & chord_modifiers) != 0) {
        // A shortcut: what it does to the text is not known. nimbra-fix's may ask for an undo,
        // when it is the first since the repair: one before it (Ctrl+BackSpace, Ctrl+Z, Ctrl+V)
        // may have changed the text that the undo would erase.
        if (before_chord_) {
            before_chord_.reset();
        } else if (last_) {
            before_chord_.emplace(BeforeChord{line_, *last_, window_});
        }
        const std::optional<std::string> lesson = lesson_;
        break_word();
        lesson_ = lesson; // nimbra-fix's shortcut: its undo is learned once typed on
        return;
    }
    before_chord_.reset();
    if (key.keycode == keys_.backspace) {
        // Right after a repair it erases the ending key, and the repair stays.
        lesson_.reset(); // not typed on: the undo may be taken back too
        if (cursor_back_ != 0) {
            break_word(); // it erased inside the line
            return;
        }
        waiting_.reset(); // it erased the ending key: the repair would land wrong
        erase_one();
        fresh_ = fresh && last_.has_value();
        return;
    }
    if (move_cursor(key)) {
        return;
    }
    const Key typed{key.keycode, level_of(key.keycode, key.group, key.modifiers), key.group};
    if (cursor_back_ != 0) {
        break_word(); // typed inside the line: what is on screen around the cursor is not known
        return;
    }
    if (ends_line(layouts_, typed.keycode, typed.level)) {
        learn();
        if (!broken_word_ && std::find(keys_.returns.begin(), keys_.returns.end(), key.keycode) !=
                                 keys_.returns.end()) {
            at_return_ = word_end_correction();
        }
        forget();
    } else if (ends_word(layouts_, typed.keycode, typed.level)) {
        learn();
        waiting_.reset(); // a word came after it before its repair was typed: too late for it
        on_word_end(typed);
    } else if (line_.type(typed)) {
        learn();
    } else {
        break_word(); // a cursor key, Home, End, Delete, Escape: the cursor may be anywhere now
    }
}

bool Decider::move_cursor(const Press& key) {
    if (key.keycode == 0 || (key.keycode != keys_.left && key.keycode != keys_.right)) {
        return false;
    }
    const bool left = key.keycode == keys_.left;
    if ((key.modifiers & modifier::shift) != 0 || (left && cursor_back_ == line_.size()) ||
        (!left && cursor_back_ == 0)) {
        break_word(); // a selection, or off the line into text that is not known
        return true;
    }
    waiting_.reset(); // the repair would land where the cursor is now
    lesson_.reset();
    cursor_back_ = left ? cursor_back_ + 1 : cursor_back_ - 1;
    return true;
}

void Decider::break_word() {
    const bool broken = broken_word_ || cursor_back_ != 0 || line_.word_start() < line_.size();
    forget();
    broken_word_ = broken;
}

void Decider::learn() {
    if (!lesson_) {
        return;
    }
    const std::string word = std::move(*lesson_);
    lesson_.reset();
    const bool learned = !exceptions_.contains(word);
    if (!exceptions_.add(word) && unsaved_) {
        unsaved_(exceptions_.path());
    }
    if (learned) {
        count(DayCounts::What::learned);
    }
    log("learned «" + word + "»");
    if (learned_) {
        learned_(word);
    }
}

bool Decider::undo_fresh() {
    before_chord_.reset();
    return fresh_ && last_ && cursor_back_ == 0 && still_there(window_) && undo(line_, *last_, 0);
}

void Decider::release(std::uint32_t keycode, std::uint32_t time, std::uint32_t repeat_delay) {
    if (return_to_type_ && return_to_type_->first == keycode) {
        type_return(); // the server takes no press of a key still down
    }
    const auto pressed = pressed_at_.find(keycode);
    if (pressed == pressed_at_.end()) {
        return;
    }
    if (time - pressed->second >= repeat_delay && !is_modifier(keycode)) {
        forget(); // the server repeated it, unseen
        before_chord_.reset();
    }
    pressed_at_.erase(pressed);
}

void Decider::click(std::uint32_t button) {
    if (button <= last_clicking_button) {
        forget(); // the text cursor may be anywhere now
        before_chord_.reset();
    }
}

void Decider::on_word_end(const Key& key) {
    if (broken_word_) {
        // The end of a word whose start is gone: nothing on the line before the next word is
        // known well enough to repair, nor to be taken back with a later word.
        forget();
        return;
    }
    exceptions_.reload_if_changed();
    std::optional<Correction> correction = word_end_correction();
    const std::size_t tail = line_.size();
    if (!line_.type(key)) {
        forget();
        return;
    }
    if (correction) {
        waiting_ = Waiting{std::move(*correction), tail};
    }
}

std::optional<Correction> Decider::word_end_correction() const {
    const AutoRepair auto_repair(*repairer_, layouts_, exceptions_);
    const std::size_t begin = line_.word_start();
    bool hybrid = false;
    for (std::size_t i = begin; i < line_.size(); ++i) {
        if (!line_.shown_as_typed(i)) {
            return auto_repair.at_word_end(line_); // a repair's: never retyped from its keys
        }
        hybrid = hybrid || line_.typed_key(i).group != line_.typed_key(begin).group;
    }
    if (!hybrid) {
        return auto_repair.at_word_end(line_);
    }
    // Typed half on each layout (the group key in the middle of it): the word's keys as if all
    // typed on the layout it began on, or on the one it ended on, judged alone; repaired only
    // when that is sure, and never into half of each script.
    for (const std::uint8_t group :
         {line_.typed_key(begin).group, line_.typed_key(line_.size() - 1).group}) {
        TypedLine retyped(layouts_);
        for (std::size_t i = begin; i < line_.size(); ++i) {
            Key key = line_.typed_key(i);
            key.group = group;
            if (!retyped.type(key)) {
                break;
            }
        }
        if (retyped.size() != line_.size() - begin) {
            continue;
        }
        std::optional<Correction> correction = auto_repair.at_word_end(retyped);
        if (correction && correction->erase == retyped.size() && !mixes_scripts(correction->text)) {
            correction->as_typed = line_.text().substr(begin);
            return correction;
        }
    }
    return std::nullopt;
}

void Decider::held_return(std::uint32_t keycode, bool own, std::uint16_t modifiers) {
    std::optional<Correction> correction = std::move(at_return_);
    at_return_.reset();
    if (own || !correction || !still_there(window_) || mixes_scripts(correction->text)) {
        output_.release_return(true);
        return;
    }
    output_.release_return(false);
    output_.release_held_modifiers();
    const auto layout = static_cast<std::uint8_t>(correction->layout);
    output_.erase(correction->erase);
    const bool caps_off = type_keys(correction->keys, layout, correction->case_turned);
    return_to_type_.emplace(keycode, (modifiers & modifier::shift) != 0);
    if (!output_.key_down(keycode)) {
        type_return(); // let go already
    }
    log("repaired «" + utf8_of(correction->as_typed) + "» as «" + utf8_of(correction->text) +
        "» on " + layouts_.names[layout] + " before Return" + (caps_off ? ", Caps Lock off" : ""));
}

void Decider::type_return() {
    if (!return_to_type_) {
        return;
    }
    const auto [keycode, shifted] = *return_to_type_;
    return_to_type_.reset();
    output_.retype_return(keycode, shifted);
}

void Decider::settle() {
    if (!waiting()) {
        return;
    }
    if (!still_there(window_)) {
        // The keys went to a window that no longer has the focus, or may no longer be read:
        // what would be typed now would land elsewhere.
        log("the focus moved before the repair was typed: the line is forgotten");
        forget();
        before_chord_.reset();
        return;
    }
    if (undo_waiting_) {
        undo_waiting_ = false;
        if (!last_ || !undo(line_, *last_, 1)) {
            erase_one();
        }
        return;
    }
    // Every key that came with the word's ending is read: its repair can be typed.
    const Waiting waiting = std::move(*waiting_);
    waiting_.reset();
    apply(waiting);
}

void Decider::apply(const Waiting& waiting) {
    const Correction& correction = waiting.correction;
    const auto layout = static_cast<std::uint8_t>(correction.layout);
    const std::size_t start = waiting.tail - correction.erase;
    if (mixes_scripts(correction.text)) {
        return; // half of a word on each script is never right
    }
    // The ending key and the keys typed after it, retyped on the repaired word's layout.
    std::vector<Key> tail_keys;
    std::u32string tail_text;
    for (std::size_t i = waiting.tail; i < line_.size(); ++i) {
        Key key = line_.key(i);
        key.group = layout;
        const char32_t c = TypedLine::character(layouts_, key);
        if (c == 0) {
            return; // a key that gives nothing there
        }
        tail_keys.push_back(key);
        tail_text += c;
    }
    output_.release_held_modifiers();
    output_.erase(line_.size() - start);
    std::vector<Key> keys = correction.keys;
    keys.insert(keys.end(), tail_keys.begin(), tail_keys.end());
    const bool caps_off = type_keys(keys, layout, correction.case_turned);

    const std::size_t learned = last_changed_word(correction.as_typed, correction.text);
    last_ = Repair{start, correction.text, correction.as_typed, line_.size(),
                   line_.typed_key(start + learned).group};
    line_.show(start, correction.text, correction.keys);
    line_.show(waiting.tail, tail_text, tail_keys);
    fresh_ = true;
    shown_before_ = utf8_of(correction.as_typed);
    shown_after_ = utf8_of(correction.text);
    count(DayCounts::What::repaired);
    log("repaired «" + utf8_of(correction.as_typed) + "» as «" + utf8_of(correction.text) +
        "» on " + layouts_.names[layout] + (caps_off ? ", Caps Lock off" : ""));
}

bool Decider::type_keys(const std::vector<Key>& keys, std::uint8_t final_group, bool leave_off) {
    const bool caps = caps_lock_;
    if (caps) {
        output_.set_caps_lock(false);
    }
    output_.type(keys, final_group);
    if (caps && !leave_off) {
        output_.set_caps_lock(true);
        return false;
    }
    caps_lock_ = false;
    return caps;
}

bool Decider::undo(TypedLine& line, const Repair& repair, std::size_t gone) {
    if (line.size() < repair.start + repair.text.size() ||
        line.text().substr(repair.start, repair.text.size()) != repair.text) {
        return false;
    }
    // Everything from the repair on, as the user typed it: the repaired words and the keys
    // retyped with them on their first layout, the keys typed since on theirs.
    std::vector<Key> keys;
    std::u32string text;
    for (std::size_t i = repair.start; i < line.size(); ++i) {
        keys.push_back(line.typed_key(i));
        text += line.as_typed()[i];
    }
    output_.release_held_modifiers();
    output_.erase(line.size() - repair.start - gone);
    type_keys(keys, repair.typed_group, false);
    line.show(repair.start, text, keys);
    // Learned only once the user types on: an undo taken back teaches nothing.
    lesson_ = utf8_of(word_at(repair.as_typed, last_changed_word(repair.as_typed, repair.text)));
    count(DayCounts::What::undone);
    log("undone: «" + utf8_of(repair.text) + "» back to «" + utf8_of(repair.as_typed) + "»");
    last_.reset();
    fresh_ = false;
    return true;
}

bool Decider::undo_last() {
    // A BackSpace still down after the repair has erased one character of it.
    const std::size_t gone = undo_waiting_ ? 1 : 0;
    undo_waiting_ = false;
    bool undone = cursor_back_ == 0 && last_ && still_there(window_) && undo(line_, *last_, gone);
    if (!undone && gone != 0) {
        erase_one();
    }
    if (!undone && before_chord_ && still_there(before_chord_->window)) {
        undone = undo(before_chord_->line, before_chord_->repair, 0);
        if (undone) {
            line_ = before_chord_->line; // typed on, the undo is learned
        }
    }
    before_chord_.reset();
    return undone;
}

void Decider::pause() {
    paused_ = true;
    forget();
    before_chord_.reset();
}

void Decider::erase_one() {
    line_.backspace();
    if (last_ && line_.size() < last_->start + last_->text.size()) {
        last_.reset();
    }
}

void Decider::forget() {
    undo_waiting_ = false;
    cursor_back_ = 0;
    broken_word_ = false;
    lesson_.reset();
    line_.clear();
    last_.reset();
    fresh_ = false;
    waiting_.reset();
}

bool Decider::still_there(std::uint32_t window) {
    const Focus focus = output_.focus();
    return window != 0 && focus.window == window && focus.readable;
}

std::uint8_t Decider::level_of(std::uint32_t keycode, std::uint8_t group,
                               std::uint16_t modifiers) const {
    std::uint8_t level = (modifiers & modifier::shift) != 0 ? 1 : 0;
    if ((modifiers & modifier::caps_lock) != 0 && group < layouts_.keys.size() &&
        repair::is_capital(layouts_.at(group, keycode, 1))) {
        level ^= 1; // Caps Lock turns letters only
    }
    return level;
}

void Decider::count(DayCounts::What what) const {
    if (counts_ != nullptr) {
        counts_->add(what);
    }
}

void Decider::log(const std::string& message) const {
    if (log_) {
        log_(message);
    }
}

} // namespace nimbra::typing
