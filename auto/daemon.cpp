#include "daemon.h"

#include "language.h"
#include "report.h"
#include "utf8.h"
#include "word_end.h"
#include "x11_error.h"
#include "xkb_keys.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace nimbra::autotype {

namespace {

using typing::Key;

// Modifiers that make a key a shortcut (Control, Alt, Super) or give a level the line does not
// follow (AltGr).
constexpr std::uint16_t chord_modifiers =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
constexpr std::uint16_t held_modifiers = XCB_MOD_MASK_SHIFT | chord_modifiers;
constexpr std::uint32_t keysym_return = 0xff0d;
constexpr std::uint32_t keysym_keypad_enter = 0xff8d;
// Buttons 4 to 7 scroll: they move no text cursor.
constexpr std::uint32_t last_clicking_button = 3;

std::string utf8_of(std::u32string_view text) {
    return utf8::encode(text);
}

// The keys down on the keyboard now, a bit for each keycode; none when the server does not say.
std::array<std::uint8_t, 32> keys_down(xcb_connection_t* c) {
    std::array<std::uint8_t, 32> keys{};
    nimbra::x11::ReplyPtr<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (keymap) {
        std::copy(std::begin(keymap->keys), std::end(keymap->keys), keys.begin());
    }
    return keys;
}

bool is_down(const std::array<std::uint8_t, 32>& keys, std::uint32_t key) {
    return (keys[key / 8] & (1U << (key % 8))) != 0;
}

} // namespace

Daemon::Daemon(Options options)
    : options_(options), display_(nullptr), raw_input_(display_), state_(display_),
      focus_(display_), line_(layouts_) {
    load_keymap();
    for (const std::uint32_t keysym : {keysym_return, keysym_keypad_enter}) {
        if (const std::optional<xcb_keycode_t> key = typist_->key_of(keysym)) {
            return_keys_.push_back(*key);
        }
    }
    return_gate_ = std::make_unique<x11::ReturnGate>(display_, return_keys_);
}

Daemon::~Daemon() = default;

int Daemon::fd() const {
    return xcb_get_file_descriptor(display_.connection());
}

std::string Daemon::keymap_names() {
    xcb_connection_t* c = display_.connection();
    nimbra::x11::ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, display_.root(), display_.atom("_XKB_RULES_NAMES"), XCB_ATOM_STRING,
                         0, 1024),
        nullptr));
    if (!property) {
        return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
}

void Daemon::load_keymap() {
    keymap_names_ = keymap_names();
    std::optional<repair::KeyboardLayouts> layouts = keyboard::keys_of_x_server();
    if (!layouts) {
        throw std::runtime_error("cannot read the keyboard's layouts from the X server");
    }
    forget();
    before_chord_.reset();
    const bool same = repairer_ && layouts->names == layouts_.names;
    layouts_ = std::move(*layouts);
    if (!same) {
        repairer_.reset();
        repairer_ = repair::Repairer::open(layouts_);
    }
    typist_ = std::make_unique<x11::Typist>(display_);
    try {
        pause_keycode_ = nimbra::x11::KeySender(display_).keycodes({PauseKey::keysym}).front();
    } catch (const nimbra::x11::X11Error&) {
        pause_keycode_ = 0; // a keyboard without a Pause key
    }

    xcb_connection_t* c = display_.connection();
    nimbra::x11::ReplyPtr<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    modifier_keys_.clear();
    if (mapping) {
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mapping.get()); ++i) {
            if (keys[i] != 0) {
                modifier_keys_.insert(keys[i]);
            }
        }
    }
    log("layouts " + layouts_.joined());
}

bool Daemon::process_events() {
    xcb_connection_t* c = display_.connection();
    for (;;) {
        read_events();
        if (pending_.empty()) {
            if ((!waiting_ && !undo_waiting_) || holds_key()) {
                break; // a key typed again while the user holds it would be lost
            }
            if (read_events()) {
                continue; // keys typed meanwhile, which the server has sent before its answer
            }
            if (undo_waiting_) {
                undo_waiting_ = false;
                if (!last_ || !undo(line_, *last_, 1)) {
                    erase_one();
                }
                continue;
            }
            // Every key that came with the word's ending is read: its repair can be typed.
            const Waiting waiting = std::move(*waiting_);
            waiting_.reset();
            apply(waiting);
            continue;
        }
        const nimbra::x11::Event event = std::move(pending_.front());
        pending_.pop_front();
        handle(*event);
    }
    return xcb_connection_has_error(c) == 0;
}

bool Daemon::read_events() {
    bool read = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(display_.connection())) {
        pending_.emplace_back(event);
        read = true;
    }
    return read;
}

void Daemon::handle(const xcb_generic_event_t& event) {
    if (return_gate_->holds(event)) {
        on_held_return(reinterpret_cast<const xcb_key_press_event_t&>(event).detail);
        return;
    }
    if (const std::optional<x11::RawEvent> raw = raw_input_.read(event)) {
        switch (raw->kind) {
        case x11::RawEvent::Kind::key_press:
            if (!typist_->own(true, raw->detail)) {
                pressed_at_[raw->detail] = raw->time;
                on_key_press(raw->detail);
            }
            break;
        case x11::RawEvent::Kind::key_release:
            if (!typist_->own(false, raw->detail)) {
                on_key_release(raw->detail, raw->time);
            }
            break;
        case x11::RawEvent::Kind::button_press:
            if (raw->detail <= last_clicking_button) {
                forget(); // the text cursor may be anywhere now
                before_chord_.reset();
            }
            break;
        }
        return;
    }
    if (state_.read(event) == x11::KeyboardState::Change::keymap) {
        keymap_changed_ = true;
    }
}

void Daemon::on_key_press(std::uint32_t keycode) {
    if (is_modifier(keycode)) {
        return; // what it changes comes as XKB's state
    }
    if (undo_waiting_) {
        undo_waiting_ = false; // a key came first: that BackSpace only erased
        erase_one();
    }
    at_return_.reset(); // its Return was not held back
    // XKB tells of a new keymap each time keys come from another device too (the user's
    // keyboard after the keys this typed): the names tell whether it is another one.
    if (keymap_changed_ && keymap_names() != keymap_names_) {
        try {
            load_keymap();
        } catch (const std::exception& e) {
            report::say(std::string("the keyboard's new layouts cannot be repaired: ") + e.what());
            repairer_.reset();
        }
    }
    keymap_changed_ = false;
    if (pause_key_ != nullptr && pause_keycode_ != 0 && keycode == pause_keycode_) {
        pause_key_->pressed();
        return;
    }
    const FocusedWindow window = focus_.focused();
    if (window.id != focus_id_) {
        focus_id_ = window.id;
        forget();
        before_chord_.reset();
    }
    not_reading_ = !paused_ && repairer_ && !policy_->allows(window);
    if (paused_ || !repairer_ || not_reading_) {
        forget();
        before_chord_.reset();
        return;
    }
    const bool fresh = fresh_;
    fresh_ = false;
    const std::uint16_t modifiers = state_.modifiers();
    if ((modifiers & chord_modifiers) != 0) {
        // A shortcut: what it does to the text is not known. nimbra-fix's may ask for an undo,
        // when it is the first since the repair: one before it (Ctrl+BackSpace, Ctrl+Z, Ctrl+V)
        // may have changed the text that the undo would erase.
        if (before_chord_) {
            before_chord_.reset();
        } else if (last_) {
            before_chord_.emplace(line_, *last_);
        }
        forget();
        return;
    }
    before_chord_.reset();
    if (keycode == typist_->backspace_key()) {
        if (waiting_) {
            waiting_.reset(); // it erased the ending key: the repair would land wrong
        } else if (fresh && last_) {
            undo_waiting_ = true; // once BackSpace is up
            return;
        }
        erase_one();
        return;
    }
    const Key key{keycode, level_of(keycode, state_.group()), state_.group()};
    if (typing::ends_line(layouts_, key.keycode, key.level)) {
        if (std::find(return_keys_.begin(), return_keys_.end(), keycode) != return_keys_.end()) {
            at_return_ = typing::AutoRepair(*repairer_, layouts_, exceptions_).at_word_end(line_);
        }
        forget();
    } else if (typing::ends_word(layouts_, key.keycode, key.level)) {
        waiting_.reset(); // a word came after it before its repair was typed: too late for it
        on_word_end(key);
    } else if (!line_.type(key)) {
        forget(); // a cursor key, Home, End, Delete, Escape: the cursor may be anywhere now
    }
}

void Daemon::on_key_release(std::uint32_t keycode, std::uint32_t time) {
    if (return_to_type_ && return_to_type_->first == keycode) {
        type_return(); // the server takes no press of a key still down
    }
    const auto pressed = pressed_at_.find(keycode);
    if (pressed == pressed_at_.end()) {
        return;
    }
    if (time - pressed->second >= state_.repeat_delay() && !is_modifier(keycode)) {
        forget(); // the server repeated it, unseen
        before_chord_.reset();
    }
    pressed_at_.erase(pressed);
}

void Daemon::on_word_end(const Key& key) {
    std::optional<typing::Correction> correction =
        typing::AutoRepair(*repairer_, layouts_, exceptions_).at_word_end(line_);
    const std::size_t tail = line_.size();
    if (!line_.type(key)) {
        forget();
        return;
    }
    if (correction) {
        waiting_ = Waiting{std::move(*correction), tail};
    }
}

void Daemon::on_held_return(xcb_keycode_t keycode) {
    std::optional<typing::Correction> correction = std::move(at_return_);
    at_return_.reset();
    if (return_gate_->own() || !correction) {
        return_gate_->pass();
        return;
    }
    return_gate_->take();
    const std::uint16_t modifiers = state_.modifiers();
    if ((modifiers & held_modifiers) != 0) {
        typist_->release_held_modifiers();
    }
    const auto layout = static_cast<std::uint8_t>(correction->layout);
    typist_->erase(correction->erase);
    typist_->type(correction->keys, layout);
    return_to_type_.emplace(keycode, (modifiers & XCB_MOD_MASK_SHIFT) != 0);
    if (!is_down(keys_down(display_.connection()), keycode)) {
        type_return(); // let go already
    }
    log("repaired «" + utf8_of(correction->as_typed) + "» as «" + utf8_of(correction->text) +
        "» on " + layouts_.names[layout] + " before Return");
}

void Daemon::type_return() {
    if (!return_to_type_) {
        return;
    }
    const auto [keycode, shifted] = *return_to_type_;
    return_to_type_.reset();
    return_gate_->expect_own();
    typist_->tap(keycode, shifted);
}

void Daemon::apply(const Waiting& waiting) {
    const typing::Correction& correction = waiting.correction;
    const auto layout = static_cast<std::uint8_t>(correction.layout);
    const std::size_t start = waiting.tail - correction.erase;
    // The ending key and the keys typed after it, retyped on the repaired word's layout.
    std::vector<Key> tail_keys;
    std::u32string tail_text;
    for (std::size_t i = waiting.tail; i < line_.size(); ++i) {
        Key key = line_.key(i);
        key.group = layout;
        const char32_t c = typing::TypedLine::character(layouts_, key);
        if (c == 0) {
            return; // a key that gives nothing there
        }
        tail_keys.push_back(key);
        tail_text += c;
    }
    if ((state_.modifiers() & held_modifiers) != 0) {
        typist_->release_held_modifiers();
    }
    typist_->erase(line_.size() - start);
    std::vector<Key> keys = correction.keys;
    keys.insert(keys.end(), tail_keys.begin(), tail_keys.end());
    typist_->type(keys, layout);

    const std::size_t learned = typing::last_changed_word(correction.as_typed, correction.text);
    last_ = Repair{start, correction.text, correction.as_typed, line_.size(),
                   line_.typed_key(start + learned).group};
    line_.show(start, correction.text, correction.keys);
    line_.show(waiting.tail, tail_text, tail_keys);
    fresh_ = true;
    shown_before_ = utf8_of(correction.as_typed);
    shown_after_ = utf8_of(correction.text);
    counts_.add(typing::DayCounts::What::repaired);
    log("repaired «" + utf8_of(correction.as_typed) + "» as «" + utf8_of(correction.text) +
        "» on " + layouts_.names[layout]);
}

bool Daemon::undo(typing::TypedLine& line, const Repair& repair, std::size_t gone) {
    if (line.size() < repair.end ||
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
    if ((state_.modifiers() & held_modifiers) != 0) {
        typist_->release_held_modifiers();
    }
    typist_->erase(line.size() - repair.start - gone);
    typist_->type(keys, repair.typed_group);
    line.show(repair.start, text, keys);
    const std::u32string_view word =
        typing::word_at(repair.as_typed, typing::last_changed_word(repair.as_typed, repair.text));
    const bool learned = !exceptions_.contains(utf8_of(word));
    if (!exceptions_.add(utf8_of(word))) {
        report::say("cannot write the exceptions file " + report::quoted(exceptions_.path()));
    }
    counts_.add(typing::DayCounts::What::undone);
    if (learned) {
        counts_.add(typing::DayCounts::What::learned);
    }
    log("undone: «" + utf8_of(repair.text) + "» back to «" + utf8_of(repair.as_typed) + "»");
    last_.reset();
    fresh_ = false;
    return true;
}

bool Daemon::undo_last() {
    // A BackSpace still down after the repair has erased one character of it.
    const std::size_t gone = undo_waiting_ ? 1 : 0;
    undo_waiting_ = false;
    bool undone = last_ && undo(line_, *last_, gone);
    if (!undone && gone != 0) {
        erase_one();
    }
    if (!undone && before_chord_) {
        undone = undo(before_chord_->first, before_chord_->second, 0);
    }
    before_chord_.reset();
    process_events(); // the round trips may have left events read and not handled
    return undone;
}

void Daemon::pause() {
    paused_ = true;
    forget();
    before_chord_.reset();
}

void Daemon::resume() {
    paused_ = false;
}

Status Daemon::status() const {
    Status status;
    status.state = paused_        ? Status::State::paused
                   : not_reading_ ? Status::State::not_reading
                                  : Status::State::running;
    if (state_.group() < layouts_.names.size()) {
        status.layout = layouts_.names[state_.group()];
    }
    status.before = shown_before_;
    status.after = shown_after_;
    return status;
}

void Daemon::reload() {
    exceptions_ = typing::Exceptions(exceptions_.path());
    policy_->reload();
    log("settings read again");
}

void Daemon::erase_one() {
    line_.backspace();
    if (last_ && line_.size() < last_->end) {
        last_.reset();
    }
}

void Daemon::forget() {
    undo_waiting_ = false;
    line_.clear();
    last_.reset();
    fresh_ = false;
    waiting_.reset();
}

bool Daemon::holds_key() {
    const std::array<std::uint8_t, 32> keys = keys_down(display_.connection());
    for (std::uint32_t key = 0; key < 256; ++key) {
        if (is_down(keys, key) && !is_modifier(key)) {
            return true;
        }
    }
    return false;
}

std::uint8_t Daemon::level_of(std::uint32_t keycode, std::uint8_t group) const {
    const std::uint16_t modifiers = state_.modifiers();
    std::uint8_t level = (modifiers & XCB_MOD_MASK_SHIFT) != 0 ? 1 : 0;
    if ((modifiers & XCB_MOD_MASK_LOCK) != 0 && group < layouts_.keys.size() &&
        repair::is_capital(layouts_.at(group, keycode, 1))) {
        level ^= 1; // Caps Lock turns letters only
    }
    return level;
}

bool Daemon::is_modifier(std::uint32_t keycode) const {
    return modifier_keys_.contains(keycode);
}

void Daemon::log(const std::string& message) const {
    if (options_.verbose) {
        report::say(message);
    }
}

} // namespace nimbra::autotype
