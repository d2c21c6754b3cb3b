#pragma once
// nimbra-auto on X11: follows the keys typed into whichever window has the focus and repairs each
// word typed in the wrong layout as soon as it ends, in place, with keys (so terminals work too),
// then locks the keyboard to the right layout. BackSpace after it erases as anywhere; the repair
// key (Shift+Pause), --undo or nimbra-fix's shortcut puts the word back as typed, and once the
// user types on after that undo the word is learned and never repaired again.

#include "auto_config.h"
#include "auto_repair.h"
#include "controlled.h"
#include "day_counts.h"
#include "display.h"
#include "exceptions.h"
#include "focus_reader.h"
#include "keyboard_state.h"
#include "pause_key.h"
#include "policy.h"
#include "raw_input.h"
#include "repairer.h"
#include "return_gate.h"
#include "typed_line.h"
#include "typist.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace nimbra::autotype {

class Daemon : public Controlled {
public:
    struct Options {
        bool verbose = false;    // log each decision to standard error, the words included
        typing::AutoConfig keys; // the pause key and the repair key
    };

    // Opens $DISPLAY and the word-by-word repair for its keyboard's layouts. Throws
    // fix::DesktopError (no display, or it lacks XInput 2.2, XKB or XTEST),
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
    // selection or the line just typed (nimbra-fix, started apart); false when it cannot start.
    void set_repair_action(std::function<bool()> action) { repair_action_ = std::move(action); }
    // Tells of each word learned (a notification); it runs on the daemon's thread.
    void set_learned_notice(std::function<void(const std::string&)> notice) {
        learned_notice_ = std::move(notice);
    }

    void pause() override;
    void resume() override;
    bool paused() const noexcept override { return paused_; }
    // Puts the last automatic repair back as it was typed (the keys typed after it stay); false
    // when there is none, or what is on screen is no longer known. The word becomes a learned
    // exception once the user types on after it.
    bool undo_last() override;
    // The state, the layout the next word is typed on and the last repair, for the indicator.
    Status status() const override;
    // Reads the learned words and the excluded windows again.
    void reload() override;

private:
    // The last repair: where it starts on the line, and the repaired words.
    struct Repair {
        std::size_t start;
        std::u32string text;
        std::u32string as_typed;
        std::uint8_t typed_group; // that of the last word it changed
    };
    // A daemon's key: its keycode (0 for none) and the modifiers it is pressed with.
    struct OwnKey {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
    };
    // A correction found at a word's end, typed once the keys that came with it are read and
    // let go.
    struct Waiting {
        typing::Correction correction;
        std::size_t tail; // where the ending key is on the line
    };

    // Queues the events the connection has read; whether there were any.
    bool read_events();
    void handle(const xcb_generic_event_t& event);
    void on_key_press(std::uint32_t keycode);
    void on_key_release(std::uint32_t keycode, std::uint32_t time);
    void on_word_end(const typing::Key& key);
    // Return held back: the repair of the word before it, if any, is typed first.
    void on_held_return(xcb_keycode_t keycode);
    // Types the Return taken before the repair, if one is waiting.
    void type_return();
    // Drops what the daemon knows of the screen.
    void forget();
    // As forget(), for a key that may move the cursor or change the text: the rest of a word it
    // came in the middle of is not repaired (judged alone it would make a hybrid: «ghbвіт»).
    void break_word();
    // The line after a BackSpace.
    void erase_one();
    // A Left or Right key that keeps the cursor on the line; false for any other.
    bool move_cursor(std::uint32_t keycode);
    void apply(const Waiting& waiting);
    // Puts the repair back on `line`.
    bool undo(typing::TypedLine& line, const Repair& repair);
    // The user typed on after an undo: its word is learned, and they are told.
    void learn();
    void on_repair_key();
    // The keycode and modifiers of a key of the settings; none without such a key.
    OwnKey own_key(const typing::Hotkey& key);
    // Takes the repair key from every other program, so that a press does nothing else; one line
    // and no repair key when another program has it.
    void grab_repair_key();
    bool pressed(const OwnKey& key, std::uint32_t keycode) const;
    // Caps Lock on or off, to type a repair in the case it was worked out in.
    void set_caps_lock(bool on);
    std::uint8_t level_of(std::uint32_t keycode, std::uint8_t group) const;
    bool is_modifier(std::uint32_t keycode) const;
    // Whether a key other than a modifier is down (the server's word, one round trip): the
    // server takes no press of a key that is already down, so nothing is typed until it is up.
    bool holds_key();
    void load_keymap();
    // The keymap's rules, model, layouts, variants and options, as the root window names them.
    std::string keymap_names();
    void log(const std::string& message) const;

    Options options_;
    fix::x11::Display display_;
    x11::RawInput raw_input_;
    x11::KeyboardState state_;
    x11::FocusReader focus_;
    std::unique_ptr<x11::Typist> typist_;
    std::unique_ptr<x11::ReturnGate> return_gate_;
    std::vector<xcb_keycode_t> return_keys_;
    repair::KeyboardLayouts layouts_;
    std::optional<repair::Repairer> repairer_;
    typing::Exceptions exceptions_;
    typing::TypedLine line_;
    std::unordered_set<std::uint32_t> modifier_keys_;
    AllowAll allow_all_;
    Policy* policy_ = &allow_all_;
    PauseKey* pause_key_ = nullptr;
    OwnKey pause_keycode_;
    OwnKey repair_keycode_;
    std::function<bool()> repair_action_;
    std::function<void(const std::string&)> learned_notice_;
    // nimbra-fix started by the repair key asks for an undo first: until then it is told there
    // is none, as the key has just said there was none to undo.
    std::optional<std::chrono::steady_clock::time_point> decline_undo_until_;
    std::uint32_t focus_id_ = 0;
    bool paused_ = false;
    bool not_reading_ = false; // the policy refused the last key read
    // The last repair, as the indicator shows it until the next.
    std::string shown_before_;
    std::string shown_after_;
    typing::DayCounts counts_;
    bool keymap_changed_ = false;
    std::string keymap_names_;

    std::optional<Repair> last_;
    bool fresh_ = false; // no key since the last repair, BackSpace over the keys after it aside
    // The word a deliberate undo put back, learned once the user types on.
    std::optional<std::string> lesson_;
    // The rest of a word whose start a key took away is typed: it is left alone.
    bool broken_word_ = false;
    // How far left of the line's end the cursor is, moved with Left and Right.
    std::size_t cursor_back_ = 0;
    xcb_keycode_t left_key_ = 0;
    xcb_keycode_t right_key_ = 0;
    xcb_keycode_t insert_key_ = 0;
    OwnKey grabbed_;
    bool started_ = false; // events handled once: the repair key is taken
    std::optional<Waiting> waiting_;
    // The repair of the word before the Return the user just pressed, typed once the gate
    // holds that Return.
    std::optional<typing::Correction> at_return_;
    // That Return, taken and typed again after the repair once the user lets it go (Shift with
    // it or not).
    std::optional<std::pair<xcb_keycode_t, bool>> return_to_type_;
    // The line and the last repair as they were when a chord (a shortcut: nimbra-fix's undo)
    // cleared the line, until any other key or a second chord.
    std::optional<std::pair<typing::TypedLine, Repair>> before_chord_;
    std::deque<fix::x11::Event> pending_;
    // When each key the user holds was pressed: one held past the repeat delay typed more
    // than the daemon saw.
    std::unordered_map<std::uint32_t, std::uint32_t> pressed_at_;
};

} // namespace nimbra::autotype
