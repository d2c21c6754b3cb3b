#pragma once
// nimbra-auto on X11: follows the keys typed into whichever window has the focus and repairs each
// word typed in the wrong layout as soon as it ends, in place, with keys (so terminals work too),
// then locks the keyboard to the right layout. BackSpace right after a repair puts the word
// back as typed, and the word is never repaired again.

#include "auto/control/pause_key.h"
#include "auto/policy.h"
#include "auto/x11/focus_changes.h"
#include "auto/x11/focus_reader.h"
#include "auto/x11/keyboard_state.h"
#include "auto/x11/raw_input.h"
#include "auto/x11/return_gate.h"
#include "auto/x11/x11_typist.h"
#include "control/controlled.h"
#include "repair/repairer.h"
#include "typing/auto_config.h"
#include "typing/auto_repair.h"
#include "typing/day_counts.h"
#include "typing/decider.h"
#include "typing/exceptions.h"
#include "typing/key_clock.h"
#include "typing/key_output.h"
#include "x11/display.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

namespace nimbra::autotype {

class Daemon : public Controlled, private typing::KeyOutput {
public:
    // A key read later than this after it was typed may have gone to another window than the
    // one that has the focus when it is read: the line is forgotten.
    static constexpr std::chrono::milliseconds late_key{400};
    // How long the checks of the focused window (its class, a password field, a terminal's
    // prompt) may take for a key before its window counts as private.
    static constexpr std::chrono::milliseconds check_time{200};

    struct Options {
        typing::AutoConfig keys; // the pause key and the repair key
        bool verbose = false;    // log each decision to standard error, the words included
    };

    // Opens $DISPLAY and the word-by-word repair for its keyboard's layouts. Throws
    // nimbra::x11::X11Error (no display, or it lacks XInput 2.2, XKB or XTEST),
    // repair::DictionaryMissing, or std::runtime_error when the keymap cannot be read.
    explicit Daemon(Options options);
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // The connection's file descriptor, to watch for input.
    int fd() const;
    // Handles every event the server has sent; false once the connection is broken.
    bool process_events();

    // Asked before each key is read; the daemon reads every key until one is set. It must
    // outlive the daemon.
    void set_policy(Policy& policy) { policy_ = &policy; }
    // Gets the presses of the Pause key before anything is read, wherever the focus is; it must
    // last as long as the daemon handles events.
    void set_pause_key(PauseKey& key) { pause_key_ = &key; }
    // What the repair key does when no repair of the daemon's is there to undo: repair the
    // selection or the line just typed, or undo that when pressed again, as nimbra-fix's shortcut
    // does. It runs in this process before the next key is read, on a connection of its own.
    void set_repair_action(std::function<void()> action) { repair_action_ = std::move(action); }
    // Tells of each word learned (a notification).
    void set_learned_notice(std::function<void(const std::string&)> notice) {
        decider_.set_learned_notice(std::move(notice));
    }

    void pause() override { decider_.pause(); }
    void resume() override { decider_.resume(); }
    bool paused() const noexcept override { return decider_.paused(); }
    // Puts the last automatic repair back as it was typed, as BackSpace right after it does (the
    // keys typed after it stay); false when there is none, or what is on screen is no longer
    // known. The word becomes a learned exception.
    bool undo_last() override;
    std::string learning_problem() const override;
    // The state, the layout the next word is typed on and the last repair, for the indicator.
    Status status() const override;
    // Reads the learned words and the excluded windows again.
    void reload() override;

private:
    // What the decisions type and where, over X.
    typing::Focus focus() override;
    void release_held_modifiers() override;
    void erase(std::size_t characters) override;
    void type(const std::vector<typing::Key>& keys, std::uint8_t final_group) override;
    void release_return(bool to_window) override;
    void retype_return(std::uint32_t keycode, bool shifted) override;
    bool key_down(std::uint32_t keycode) override;
    void set_caps_lock(bool on) override;

    void say_if_cut_short() const;
    // Queues the events the connection has read; whether there were any.
    bool read_events();
    // Whether a focus change waits among the events read: the keys before it went elsewhere.
    bool focus_change_waiting() const;
    void handle(const xcb_generic_event_t& event);
    void on_key_press(std::uint32_t keycode, std::uint32_t time);
    bool is_modifier(std::uint32_t keycode) const;
    // Whether a key other than a modifier is down (the server's word, one round trip): the
    // server takes no press of a key that is already down, so nothing is typed until it is up.
    bool holds_key();
    void load_keymap();
    void on_repair_key();
    // Drops the key presses among the events queued from `first` on, but the repair key's and
    // the modifiers': those the repair action typed itself, and the user's typed into a line it
    // was replacing.
    void drop_key_presses(std::size_t first);
    // The key of a key of the settings; 0 without one.
    xcb_keycode_t keycode_of(const typing::Hotkey& key);
    // Takes the repair key from every other program, so that a press does nothing else; one line
    // and no repair key when another program has it.
    void grab_repair_key();
    // The keymap's rules, model, layouts, variants and options, as the root window names them.
    std::string keymap_names();
    void log(const std::string& message) const;

    Options options_;
    nimbra::x11::Display display_;
    x11::RawInput raw_input_;
    x11::KeyboardState state_;
    x11::FocusReader focus_;
    x11::FocusChanges focus_changes_;
    std::unique_ptr<x11::Typist> typist_;
    std::unique_ptr<x11::ReturnGate> return_gate_;
    repair::KeyboardLayouts layouts_;
    std::optional<repair::Repairer> repairer_;
    typing::Exceptions exceptions_;
    typing::DayCounts counts_;
    typing::Decider decider_;
    typing::KeyClock key_clock_;
    std::unordered_set<std::uint32_t> modifier_keys_;
    AllowAll allow_all_;
    Policy* policy_ = &allow_all_;
    PauseKey* pause_key_ = nullptr;
    std::function<void()> repair_action_;
    std::pair<xcb_keycode_t, std::uint16_t> repair_key_{0, 0}; // keycode and modifiers
    std::pair<xcb_keycode_t, std::uint16_t> grabbed_{0, 0};
    bool started_ = false; // events handled once: the repair key is taken
    bool keymap_changed_ = false;
    std::string keymap_names_;
    std::deque<nimbra::x11::Event> pending_;
};

} // namespace nimbra::autotype
