#include "daemon.h"

#include "desktop.h"
#include "language.h"
#include "report.h"
#include "utf8.h"
#include "word_end.h"
#include "xkb_keys.h"

// xcb's XKB header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <algorithm>
#include <array>
#include <stdexcept>
#include <xkbcommon/xkbcommon.h>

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
constexpr std::uint32_t keysym_left = 0xff51;
constexpr std::uint32_t keysym_right = 0xff53;
constexpr std::uint32_t keysym_insert = 0xff63;
// The modifiers a daemon's key is told apart by; Caps Lock and Num Lock do not count.
constexpr std::uint16_t key_modifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// A grab is for one set of modifiers: the key is taken with Caps Lock and Num Lock on or off.
constexpr std::array<std::uint16_t, 4> lock_variants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// How long nimbra-fix, started by the repair key, takes at most to ask for its undo.
constexpr std::chrono::seconds fix_start_time{3};
// Buttons 4 to 7 scroll: they move no text cursor.
constexpr std::uint32_t last_clicking_button = 3;

std::string utf8_of(std::u32string_view text) {
    return utf8::encode(text);
}

// The keys down on the keyboard now, a bit for each keycode; none when the server does not say.
std::array<std::uint8_t, 32> keys_down(xcb_connection_t* c) {
    std::array<std::uint8_t, 32> keys{};
    fix::x11::ReplyPtr<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (keymap) {
        std::copy(std::begin(keymap->keys), std::end(keymap->keys), keys.begin());
    }
    return keys;
}

bool is_down(const std::array<std::uint8_t, 32>& keys, std::uint32_t key) {
    return (keys[key / 8] & (1U << (key % 8))) != 0;
}

// A chord that neither moves the cursor nor changes the text (copy, save), which a word may go
// on after: Ctrl or Ctrl+Shift with C, S or Insert, named by the key's Latin letter as programs
// read shortcuts on any layout.
bool keeps_word(const repair::KeyboardLayouts& layouts, std::uint32_t keycode,
                std::uint32_t insert_key, std::uint16_t modifiers) {
    if ((modifiers & chord_modifiers) != XCB_MOD_MASK_CONTROL) {
        return false;
    }
    if (keycode == insert_key) {
        return (modifiers & XCB_MOD_MASK_SHIFT) == 0; // Ctrl+Insert copies; Shift+Insert pastes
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
    fix::x11::ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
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
    pause_keycode_ = own_key(options_.keys.pause_key);
    repair_keycode_ = own_key(options_.keys.repair_key);
    if (started_) {
        grab_repair_key();
    }
    left_key_ = typist_->key_of(keysym_left).value_or(0);
    right_key_ = typist_->key_of(keysym_right).value_or(0);
    insert_key_ = typist_->key_of(keysym_insert).value_or(0);

    xcb_connection_t* c = display_.connection();
    fix::x11::ReplyPtr<xcb_get_modifier_mapping_reply_t> mapping(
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
    if (!started_) {
        // Once the daemon is the only one: a second one started by mistake takes nothing.
        started_ = true;
        grab_repair_key();
    }
    for (;;) {
        read_events();
        if (pending_.empty()) {
            if (!waiting_ || holds_key()) {
                break; // a key typed again while the user holds it would be lost
            }
            if (read_events()) {
                continue; // keys typed meanwhile, which the server has sent before its answer
            }
            // Every key that came with the word's ending is read: its repair can be typed.
            const Waiting waiting = std::move(*waiting_);
            waiting_.reset();
            apply(waiting);
            continue;
        }
        const fix::x11::Event event = std::move(pending_.front());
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
    if (pause_key_ != nullptr && pressed(pause_keycode_, keycode)) {
        pause_key_->pressed();
        lesson_.reset();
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
    if (pressed(repair_keycode_, keycode)) {
        on_repair_key();
        return;
    }
    const bool fresh = fresh_;
    fresh_ = false;
    const std::uint16_t modifiers = state_.modifiers();
    if ((modifiers & chord_modifiers) != 0 && cursor_back_ == 0 &&
        keeps_word(layouts_, keycode, insert_key_, modifiers)) {
        fresh_ = fresh;
        return; // Ctrl+C, Ctrl+S: the word goes on
    }
    if ((modifiers & chord_modifiers) != 0) {
        // A shortcut: what it does to the text is not known. nimbra-fix's may ask for an undo,
        // when it is the first since the repair: one before it (Ctrl+BackSpace, Ctrl+Z, Ctrl+V)
        // may have changed the text that the undo would erase.
        if (before_chord_) {
            before_chord_.reset();
        } else if (last_) {
            before_chord_.emplace(line_, *last_);
        }
        break_word();
        return;
    }
    before_chord_.reset();
    if (keycode == typist_->backspace_key()) {
        lesson_.reset(); // not typed on: the undo may be taken back too
        if (cursor_back_ != 0) {
            break_word(); // it erased inside the line
            return;
        }
        // Right after a repair it erases the ending key, and the repair stays.
        waiting_.reset(); // it erased the ending key: the repair would land wrong
        erase_one();
        fresh_ = fresh && last_.has_value();
        return;
    }
    if (move_cursor(keycode)) {
        return;
    }
    const Key key{keycode, level_of(keycode, state_.group()), state_.group()};
    if (cursor_back_ != 0) {
        break_word(); // typed inside the line: what is on screen around the cursor is not known
        return;
    }
    if (typing::ends_line(layouts_, key.keycode, key.level)) {
        learn();
        if (!broken_word_ &&
            std::find(return_keys_.begin(), return_keys_.end(), keycode) != return_keys_.end()) {
            at_return_ = typing::AutoRepair(*repairer_, layouts_, exceptions_).at_word_end(line_);
        }
        forget();
    } else if (typing::ends_word(layouts_, key.keycode, key.level)) {
        learn();
        waiting_.reset(); // a word came after it before its repair was typed: too late for it
        on_word_end(key);
    } else if (line_.type(key)) {
        learn();
    } else {
        break_word(); // Home, End, Up, Delete, Escape: the cursor may be anywhere now
    }
}

bool Daemon::move_cursor(std::uint32_t keycode) {
    if (keycode == 0 || (keycode != left_key_ && keycode != right_key_)) {
        return false;
    }
    const bool left = keycode == left_key_;
    if ((state_.modifiers() & XCB_MOD_MASK_SHIFT) != 0 || (left && cursor_back_ == line_.size()) ||
        (!left && cursor_back_ == 0)) {
        break_word(); // a selection, or off the line into text the daemon does not know
        return true;
    }
    waiting_.reset(); // the repair would land where the cursor is now
    lesson_.reset();
    cursor_back_ += left ? 1 : -1;
    return true;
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
    if (broken_word_) {
        // The end of a word whose start is gone: nothing on the line before the next word is
        // known well enough to repair, nor to be taken back with a later word.
        broken_word_ = false;
        forget();
        return;
    }
    exceptions_.reload_if_changed();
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
    const bool caps = (state_.modifiers() & XCB_MOD_MASK_LOCK) != 0;
    if (caps) {
        set_caps_lock(false);
    }
    typist_->erase(correction->erase);
    typist_->type(correction->keys, layout);
    if (caps && !typing::inverts_case(correction->as_typed, correction->text)) {
        set_caps_lock(true);
    }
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
    // The keys are worked out without Caps Lock; after a repair of letters it inverted, it is
    // left off.
    const bool caps = (state_.modifiers() & XCB_MOD_MASK_LOCK) != 0;
    const bool inverted = caps && typing::inverts_case(correction.as_typed, correction.text);
    if (caps) {
        set_caps_lock(false);
    }
    typist_->erase(line_.size() - start);
    std::vector<Key> keys = correction.keys;
    keys.insert(keys.end(), tail_keys.begin(), tail_keys.end());
    typist_->type(keys, layout);
    if (caps && !inverted) {
        set_caps_lock(true);
    }

    const std::size_t learned = typing::last_changed_word(correction.as_typed, correction.text);
    last_ =
        Repair{start, correction.text, correction.as_typed, line_.typed_key(start + learned).group};
    line_.show(start, correction.text, correction.keys);
    line_.show(waiting.tail, tail_text, tail_keys);
    fresh_ = true;
    shown_before_ = utf8_of(correction.as_typed);
    shown_after_ = utf8_of(correction.text);
    counts_.add(typing::DayCounts::What::repaired);
    log("repaired «" + utf8_of(correction.as_typed) + "» as «" + utf8_of(correction.text) +
        "» on " + layouts_.names[layout] + (inverted ? ", Caps Lock off" : ""));
}

bool Daemon::undo(typing::TypedLine& line, const Repair& repair) {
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
    if ((state_.modifiers() & held_modifiers) != 0) {
        typist_->release_held_modifiers();
    }
    const bool caps = (state_.modifiers() & XCB_MOD_MASK_LOCK) != 0;
    if (caps) {
        set_caps_lock(false);
    }
    typist_->erase(line.size() - repair.start);
    typist_->type(keys, repair.typed_group);
    if (caps) {
        set_caps_lock(true);
    }
    line.show(repair.start, text, keys);
    // Learned only once the user types on: an undo taken back teaches nothing.
    lesson_ = utf8_of(
        typing::word_at(repair.as_typed, typing::last_changed_word(repair.as_typed, repair.text)));
    counts_.add(typing::DayCounts::What::undone);
    log("undone: «" + utf8_of(repair.text) + "» back to «" + utf8_of(repair.as_typed) + "»");
    last_.reset();
    fresh_ = false;
    return true;
}

void Daemon::learn() {
    if (!lesson_) {
        return;
    }
    const std::string word = std::move(*lesson_);
    lesson_.reset();
    if (!exceptions_.contains(word)) {
        counts_.add(typing::DayCounts::What::learned);
    }
    if (!exceptions_.add(word)) {
        report::say("cannot write the exceptions file " + report::quoted(exceptions_.path()));
    }
    log("learned «" + word + "»");
    if (learned_notice_) {
        learned_notice_(word);
    }
}

bool Daemon::undo_last() {
    if (decline_undo_until_) {
        const bool declined = std::chrono::steady_clock::now() < *decline_undo_until_;
        decline_undo_until_.reset();
        if (declined) {
            return false;
        }
    }
    bool undone = cursor_back_ == 0 && last_ && undo(line_, *last_);
    if (!undone && before_chord_) {
        undone = undo(before_chord_->first, before_chord_->second);
        if (undone) {
            line_ = before_chord_->first;
        }
    }
    before_chord_.reset();
    process_events(); // the round trips may have left events read and not handled
    return undone;
}

void Daemon::on_repair_key() {
    // The press made the grab the keyboard's until the key is up: the keys typed now must reach
    // the focused window.
    xcb_ungrab_keyboard(display_.connection(), XCB_CURRENT_TIME);
    display_.flush();
    before_chord_.reset();
    if (fresh_ && last_ && cursor_back_ == 0 && undo(line_, *last_)) {
        return;
    }
    // No repair of the daemon's right before: nimbra-fix repairs the selection or the line (or
    // undoes its own repair when pressed again). Its keys make the daemon forget the line.
    lesson_.reset();
    forget();
    if (!repair_action_) {
        return;
    }
    decline_undo_until_ = std::chrono::steady_clock::now() + fix_start_time;
    if (!repair_action_()) {
        decline_undo_until_.reset();
    }
}

Daemon::OwnKey Daemon::own_key(const typing::Hotkey& key) {
    if (key.none()) {
        return {};
    }
    const xkb_keysym_t keysym = xkb_keysym_from_name(key.keysym.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) {
        report::say("no key is named " + report::quoted(key.keysym) +
                    " (auto.conf): " + key.name() + " does nothing");
        return {};
    }
    const std::optional<xcb_keycode_t> keycode = typist_->key_of(keysym);
    if (!keycode) {
        return {}; // a keyboard without it: nothing to press
    }
    return {*keycode, key.modifiers};
}

void Daemon::grab_repair_key() {
    xcb_connection_t* c = display_.connection();
    if (grabbed_.keycode != 0) {
        for (const std::uint16_t locks : lock_variants) {
            xcb_ungrab_key(c, grabbed_.keycode, display_.root(),
                           static_cast<std::uint16_t>(grabbed_.modifiers | locks));
        }
        grabbed_ = {};
    }
    if (repair_keycode_.keycode == 0) {
        return;
    }
    bool taken = true;
    for (const std::uint16_t locks : lock_variants) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            c, 1, display_.root(), static_cast<std::uint16_t>(repair_keycode_.modifiers | locks),
            repair_keycode_.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            taken = false;
        }
    }
    if (!taken) {
        for (const std::uint16_t locks : lock_variants) {
            xcb_ungrab_key(c, repair_keycode_.keycode, display_.root(),
                           static_cast<std::uint16_t>(repair_keycode_.modifiers | locks));
        }
        report::say("another program holds " + options_.keys.repair_key.name() +
                    ": the repair key is off (set another with repair-key= in " +
                    typing::AutoConfig::default_path() + ")");
        repair_keycode_ = {};
        return;
    }
    grabbed_ = repair_keycode_;
}

bool Daemon::pressed(const OwnKey& key, std::uint32_t keycode) const {
    return key.keycode != 0 && keycode == key.keycode &&
           (state_.modifiers() & key_modifiers) == key.modifiers;
}

void Daemon::set_caps_lock(bool on) {
    xcb_connection_t* c = display_.connection();
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK,
                             on ? XCB_MOD_MASK_LOCK : 0, 0, 0, 0, 0, 0);
    display_.flush();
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
    options_.keys = typing::AutoConfig::read();
    for (const std::string& problem : options_.keys.problems) {
        report::say(typing::AutoConfig::default_path() + ": " + problem);
    }
    pause_keycode_ = own_key(options_.keys.pause_key);
    repair_keycode_ = own_key(options_.keys.repair_key);
    grab_repair_key();
    log("settings read again");
}

void Daemon::erase_one() {
    line_.backspace();
    if (last_ && line_.size() < last_->start + last_->text.size()) {
        last_.reset();
    }
}

void Daemon::break_word() {
    const bool broken = broken_word_ || cursor_back_ != 0 || line_.word_start() < line_.size();
    forget();
    broken_word_ = broken;
}

void Daemon::forget() {
    cursor_back_ = 0;
    broken_word_ = false;
    lesson_.reset();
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
