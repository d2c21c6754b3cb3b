#include "auto/daemon.h"

#include "keyboard/xkb_keys.h"
#include "report/report.h"
#include "runtime/user_file.h"
#include "x11/x11_error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <malloc.h>
#include <stdexcept>
// xcb's XKB header names a member "explicit", which C++ keeps for itself.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

namespace nimbra::autotype {

namespace {

constexpr std::uint16_t held_modifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
constexpr std::uint32_t keysym_return = 0xff0d;
constexpr std::uint32_t keysym_keypad_enter = 0xff8d;
// A grab is for one set of modifiers: the key is taken with Caps Lock and Num Lock on or off.
constexpr std::array<std::uint16_t, 4> lock_variants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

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
      focus_(display_), focus_changes_(display_),
      decider_(
          *this, layouts_, exceptions_, [this](const std::string& message) { log(message); },
          [](const std::string& path) {
              report::say("cannot write the exceptions file " + report::quoted(path));
          }) {
    decider_.set_counts(&counts_);
    say_if_cut_short();
    load_keymap();
}

void Daemon::say_if_cut_short() const {
    if (exceptions_.cut_short()) {
        report::say("only the first " + std::to_string(runtime::user_file_limit >> 20) +
                    " MiB of the exceptions file " + report::quoted(exceptions_.path()) +
                    " is read");
    }
}

std::string Daemon::learning_problem() const {
    return exceptions_.writable()
               ? std::string()
               : "the word cannot be learned: cannot write the exceptions file " +
                     report::quoted(exceptions_.path());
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
    decider_.set_keyboard({}, nullptr); // nothing refers to the old layouts from here on
    const bool same = repairer_ && layouts->names == layouts_.names;
    layouts_ = std::move(*layouts);
    if (!same) {
        repairer_.reset();
        repairer_ = repair::Repairer::open(layouts_);
    }
    typist_ = std::make_unique<x11::Typist>(display_);

    typing::Decider::Keys keys;
    keys.backspace = typist_->backspace_key();
    keys.pause = keycode_of(options_.keys.pause_key);
    keys.pause_modifiers = options_.keys.pause_key.modifiers;
    keys.repair = keycode_of(options_.keys.repair_key);
    keys.repair_modifiers = options_.keys.repair_key.modifiers;
    keys.insert = typist_->key_of(0xff63).value_or(0); // Insert
    keys.left = typist_->key_of(0xff51).value_or(0);
    keys.right = typist_->key_of(0xff53).value_or(0);
    repair_key_ = {keys.repair, keys.repair_modifiers};
    if (started_) {
        grab_repair_key();
    }
    std::vector<xcb_keycode_t> return_keys;
    for (const std::uint32_t keysym : {keysym_return, keysym_keypad_enter}) {
        if (const std::optional<xcb_keycode_t> key = typist_->key_of(keysym)) {
            return_keys.push_back(*key);
            keys.returns.push_back(*key);
        }
    }
    if (!return_gate_) {
        return_gate_ = std::make_unique<x11::ReturnGate>(display_, return_keys);
    }

    xcb_connection_t* c = display_.connection();
    nimbra::x11::ReplyPtr<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    modifier_keys_.clear();
    if (mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mapping.get()); ++i) {
            if (codes[i] != 0) {
                modifier_keys_.insert(codes[i]);
            }
        }
    }
    keys.modifiers = modifier_keys_;
    decider_.set_keyboard(std::move(keys), repairer_ ? &*repairer_ : nullptr);
    // Opening the repair reads and builds far more than it keeps: what it let go goes back to
    // the system, or a daemon would keep the peak of each keymap it met.
    ::malloc_trim(0);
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
            if (!decider_.waiting() || holds_key()) {
                break; // a key typed again while the user holds it would be lost
            }
            if (read_events()) {
                continue; // keys typed meanwhile, which the server has sent before its answer
            }
            decider_.settle();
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
        if (const std::optional<x11::RawEvent> raw = raw_input_.read(*event)) {
            key_clock_.heard(raw->time, typing::KeyClock::Clock::now());
        }
        pending_.emplace_back(event);
        read = true;
    }
    return read;
}

bool Daemon::focus_change_waiting() const {
    return std::any_of(pending_.begin(), pending_.end(), [](const nimbra::x11::Event& event) {
        return x11::FocusChanges::moves(*event);
    });
}

void Daemon::handle(const xcb_generic_event_t& event) {
    focus_.read(event);
    if (x11::FocusChanges::moves(event)) {
        return;
    }
    focus_changes_.read(event);
    if (return_gate_->holds(event)) {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
        decider_.held_return(press.detail, return_gate_->own(), state_.modifiers());
        return;
    }
    if (const std::optional<x11::RawEvent> raw = raw_input_.read(event)) {
        switch (raw->kind) {
        case x11::RawEvent::Kind::key_press:
            if (!typist_->own(true, raw->detail)) {
                on_key_press(raw->detail, raw->time);
            }
            break;
        case x11::RawEvent::Kind::key_release:
            if (!typist_->own(false, raw->detail)) {
                decider_.release(raw->detail, raw->time, state_.repeat_delay());
            }
            break;
        case x11::RawEvent::Kind::button_press:
            decider_.click(raw->detail);
            break;
        }
        return;
    }
    if (state_.read(event) == x11::KeyboardState::Change::keymap) {
        keymap_changed_ = true;
    }
}

void Daemon::on_key_press(std::uint32_t keycode, std::uint32_t time) {
    // XKB tells of a new keymap each time keys come from another device too (the user's
    // keyboard after the keys this typed): the names tell whether it is another one.
    if (!is_modifier(keycode) && keymap_changed_) {
        keymap_changed_ = false;
        if (keymap_names() != keymap_names_) {
            try {
                load_keymap();
            } catch (const std::exception& e) {
                report::say(std::string("the keyboard's new layouts cannot be repaired: ") +
                            e.what());
                repairer_.reset();
                decider_.set_keyboard({}, nullptr);
            }
        }
    }
    typing::Decider::Press press;
    press.keycode = keycode;
    press.time = time;
    press.modifiers = state_.modifiers();
    press.group = state_.group();
    if (!is_modifier(keycode)) {
        press.focus = focus();
        // Judged by the focus now, which is the focus it was typed in only if the focus has not
        // moved since: the server sent every event before the focus's reply, so a change not yet
        // handled is among those read. And a key that waited (the daemon was busy) may have
        // been typed anywhere.
        read_events();
        const std::optional<std::chrono::milliseconds> age =
            key_clock_.age(time, typing::KeyClock::Clock::now());
        press.late = focus_change_waiting() || (age && *age > late_key);
    }
    switch (decider_.press(press)) {
    case typing::Decider::Heard::pause_key:
        if (pause_key_ != nullptr) {
            pause_key_->pressed();
        }
        break;
    case typing::Decider::Heard::repair_key:
        on_repair_key();
        break;
    case typing::Decider::Heard::key:
        break;
    }
}

void Daemon::on_repair_key() {
    if (grabbed_.first == 0) {
        return; // another program has the key: it is that program's
    }
    // The press made the grab the keyboard's until the key is up: the keys typed now must reach
    // the focused window.
    xcb_ungrab_keyboard(display_.connection(), XCB_CURRENT_TIME);
    display_.flush();
    if (decider_.undo_fresh()) {
        return;
    }
    // No repair of the daemon's right before: the selection or the line is repaired in place (or
    // that repair undone when the key is pressed again), here and now, so that the next press,
    // however soon, finds it done. Its own keys come back as raw events like the user's: they
    // are no typing to follow, and the line on screen is not the one followed any more.
    decider_.forget();
    if (repair_action_) {
        log("the repair key repairs the selection or the line");
        const std::size_t first = pending_.size();
        repair_action_();
        drop_key_presses(first);
        decider_.forget();
    }
}

void Daemon::drop_key_presses(std::size_t first) {
    // The server sends every event of the keys typed before it answers a request sent after
    // them.
    xcb_connection_t* c = display_.connection();
    nimbra::x11::ReplyPtr<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    read_events();
    // The repair key pressed again meanwhile is the user's, for the change just made.
    const auto is_typing = [this](const nimbra::x11::Event& event) {
        const std::optional<x11::RawEvent> raw = raw_input_.read(*event);
        return raw && raw->kind == x11::RawEvent::Kind::key_press &&
               raw->detail != repair_key_.first && !is_modifier(raw->detail);
    };
    const auto from =
        pending_.begin() + static_cast<std::ptrdiff_t>(std::min(first, pending_.size()));
    pending_.erase(std::remove_if(from, pending_.end(), is_typing), pending_.end());
}

xcb_keycode_t Daemon::keycode_of(const typing::Hotkey& key) {
    if (key.none()) {
        return 0;
    }
    const xkb_keysym_t keysym = xkb_keysym_from_name(key.keysym.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) {
        report::say("no key is named " + report::quoted(key.keysym) +
                    " (auto.conf): " + key.name() + " does nothing");
        return 0;
    }
    return typist_->key_of(keysym).value_or(0); // a keyboard without it: nothing to press
}

void Daemon::grab_repair_key() {
    xcb_connection_t* c = display_.connection();
    for (const std::uint16_t locks : lock_variants) {
        if (grabbed_.first != 0) {
            xcb_ungrab_key(c, grabbed_.first, display_.root(),
                           static_cast<std::uint16_t>(grabbed_.second | locks));
        }
    }
    grabbed_ = {0, 0};
    if (repair_key_.first == 0) {
        return;
    }
    bool taken = true;
    for (const std::uint16_t locks : lock_variants) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            c, 1, display_.root(), static_cast<std::uint16_t>(repair_key_.second | locks),
            repair_key_.first, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            taken = false;
        }
    }
    if (!taken) {
        for (const std::uint16_t locks : lock_variants) {
            xcb_ungrab_key(c, repair_key_.first, display_.root(),
                           static_cast<std::uint16_t>(repair_key_.second | locks));
        }
        report::say("another program holds " + options_.keys.repair_key.name() +
                    ": the repair key is off (set another with repair-key= in " +
                    typing::AutoConfig::default_path() + ")");
        return;
    }
    grabbed_ = repair_key_;
}

typing::Focus Daemon::focus() {
    const FocusedWindow window = focus_.focused();
    const auto asked = std::chrono::steady_clock::now();
    // A window that cannot be named cannot be checked against the exclusions: private.
    const bool allowed = !window.wm_class.empty() && policy_->allows(window);
    // A check that did not finish in time tells nothing: the window counts as private.
    const bool in_time = std::chrono::steady_clock::now() - asked <= check_time;
    return {window.id, allowed && in_time};
}

void Daemon::release_held_modifiers() {
    if ((state_.modifiers() & held_modifiers) != 0) {
        typist_->release_held_modifiers();
    }
}

void Daemon::erase(std::size_t characters) {
    typist_->erase(characters);
}

void Daemon::type(const std::vector<typing::Key>& keys, std::uint8_t final_group) {
    typist_->type(keys, final_group);
}

void Daemon::release_return(bool to_window) {
    if (to_window) {
        return_gate_->pass();
    } else {
        return_gate_->take();
    }
}

void Daemon::retype_return(std::uint32_t keycode, bool shifted) {
    return_gate_->expect_own();
    typist_->tap(static_cast<xcb_keycode_t>(keycode), shifted);
}

bool Daemon::key_down(std::uint32_t keycode) {
    return is_down(keys_down(display_.connection()), keycode);
}

void Daemon::set_caps_lock(bool on) {
    xcb_connection_t* c = display_.connection();
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK,
                             on ? XCB_MOD_MASK_LOCK : 0, 0, 0, 0, 0, 0);
    display_.flush();
}

bool Daemon::undo_last() {
    const bool undone = decider_.undo_last();
    process_events(); // the round trips may have left events read and not handled
    return undone;
}

Status Daemon::status() const {
    Status status;
    status.state = decider_.paused()        ? Status::State::paused
                   : decider_.not_reading() ? Status::State::not_reading
                                            : Status::State::running;
    if (state_.group() < layouts_.names.size()) {
        status.layout = layouts_.names[state_.group()];
    }
    status.before = decider_.last_before();
    status.after = decider_.last_after();
    // The display it opened: nimbra-fix hands its undo only to the daemon of its own display.
    if (const char* display = std::getenv("DISPLAY")) {
        status.display = display;
    }
    return status;
}

void Daemon::reload() {
    exceptions_ = typing::Exceptions(exceptions_.path());
    say_if_cut_short();
    policy_->reload();
    typing::AutoConfig keys = typing::AutoConfig::read();
    for (const std::string& problem : keys.problems) {
        report::say(typing::AutoConfig::default_path() + ": " + problem);
    }
    if (keys.repair_key != options_.keys.repair_key || keys.pause_key != options_.keys.pause_key) {
        // The settings window changed a key: found on the keymap again and the grab moved.
        options_.keys = std::move(keys);
        load_keymap();
    }
    log("settings read again");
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

bool Daemon::is_modifier(std::uint32_t keycode) const {
    return modifier_keys_.contains(keycode);
}

void Daemon::log(const std::string& message) const {
    if (options_.verbose) {
        report::say(message);
    }
}

} // namespace nimbra::autotype
