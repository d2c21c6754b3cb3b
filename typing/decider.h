#pragma once
// What nimbra-auto does with each key typed into the focused window, without X: the line followed
// key by key, each word's repair typed once the keys that came with its ending are read and let go
// (the server drops the press of a key still down), BackSpace after one erasing its ending key
// (the repair stays), the repair key right after one putting it back (learned once typed on),
// Return held back until the word before it is repaired, and the last repair kept across one
// shortcut for nimbra-fix's undo. The keys and the focus go through a KeyOutput.
//
// A key belongs to the window that had the focus when it was typed: one read late (the daemon
// was busy) or in a window whose keys may not be read makes the line forgotten, and a repair is
// typed only while the focus is still where the line's keys went.

#include "repair/repairer.h"
#include "typing/auto_repair.h"
#include "typing/day_counts.h"
#include "typing/exceptions.h"
#include "typing/key_output.h"
#include "typing/typed_line.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nimbra::typing {

// The modifiers as the X server numbers them (its state mask).
namespace modifier {
inline constexpr std::uint16_t shift = 1U << 0;
inline constexpr std::uint16_t caps_lock = 1U << 1;
inline constexpr std::uint16_t control = 1U << 2;
inline constexpr std::uint16_t alt = 1U << 3;
inline constexpr std::uint16_t super = 1U << 6;
inline constexpr std::uint16_t altgr = 1U << 7;
} // namespace modifier

class Decider {
public:
    // The keyboard's keys that mean something of their own.
    struct Keys {
        std::uint32_t backspace = 0;
        std::uint32_t pause = 0;           // 0 when the keyboard has none
        std::uint16_t pause_modifiers = 0; // held with it (Shift, Ctrl, Alt, Super)
        std::uint32_t repair = 0;          // the repair key (Shift+Pause); 0 for none
        std::uint16_t repair_modifiers = 0;
        std::uint32_t insert = 0; // Ctrl+Insert copies: the word goes on
        std::uint32_t left = 0;   // Left and Right move the cursor on the line
        std::uint32_t right = 0;
        std::vector<std::uint32_t> returns; // Return and keypad Enter
        std::unordered_set<std::uint32_t> modifiers;
    };
    // A key pressed by the user, with the state it was read in.
    struct Press {
        std::uint32_t keycode = 0;
        std::uint32_t time = 0; // the server's, in milliseconds
        std::uint16_t modifiers = 0;
        std::uint8_t group = 0;
        Focus focus;       // where it went, read as it was handled
        bool late = false; // handled too long after it was typed to know where it went
    };
    enum class Heard { key, pause_key, repair_key };

    using Say = std::function<void(const std::string&)>;
    // All must outlive it. `log` gets each decision, the words included; `unsaved` the path of
    // the exceptions file when a word put back could not be written to it.
    Decider(KeyOutput& output, const repair::KeyboardLayouts& layouts, Exceptions& exceptions,
            Say log = {}, Say unsaved = {});

    // The keyboard's keys and repair, after each change of keymap (the line is forgotten).
    // Without a repair (`repairer` null) nothing is read.
    void set_keyboard(Keys keys, const repair::Repairer* repairer);

    Heard press(const Press& key);
    // `repeat_delay`: how long a key is held before the server repeats it, unseen.
    void release(std::uint32_t keycode, std::uint32_t time, std::uint32_t repeat_delay);
    void click(std::uint32_t button);
    // The Return held back by the keyboard's grab: let go on to the window, or taken from it
    // when its word's repair is typed first (the Return is typed again once let go). `own`: the
    // press is one the daemon typed.
    void held_return(std::uint32_t keycode, bool own, std::uint16_t modifiers);

    // Whether something waits for every key to be read and let go (settle()).
    bool waiting() const noexcept { return waiting_.has_value() || undo_waiting_; }
    // Every key is read and none is down: the repair waiting, or the undo, is typed.
    void settle();

    void pause();
    void resume() { paused_ = false; }
    bool paused() const noexcept { return paused_; }
    // Whether the last key was not read for its window (a password field, an excluded program).
    bool not_reading() const noexcept { return not_reading_; }
    // The last repair, as typed and as repaired; both empty before the first.
    const std::string& last_before() const noexcept { return shown_before_; }
    const std::string& last_after() const noexcept { return shown_after_; }
    // Where each repair, undo and learned word is counted; none when null.
    void set_counts(const DayCounts* counts) noexcept { counts_ = counts; }
    // Puts the last repair back as it was typed, as BackSpace right after it does (the keys typed
    // after it stay); false when there is none, or what is on screen is no longer known.
    bool undo_last();
    // The repair key: puts the repair just made back (nothing typed since but BackSpace over the
    // keys after it); false when there is none, for the key to repair as nimbra-fix does.
    bool undo_fresh();
    // Tells of each word learned (once typed on after its undo).
    void set_learned_notice(Say notice) { learned_ = std::move(notice); }
    // Drops what is known of the screen.
    void forget();

private:
    struct Repair {
        std::size_t start;
        std::u32string text;
        std::u32string as_typed;
        std::size_t end;          // where the keys retyped with it end
        std::uint8_t typed_group; // that of the last word it changed
    };
    struct Waiting {
        Correction correction;
        std::size_t tail; // where the ending key is on the line
    };
    struct BeforeChord {
        TypedLine line;
        Repair repair;
        std::uint32_t window;
    };

    void type_key(const Press& key, bool fresh);
    void on_word_end(const Key& key);
    // The correction of the word before the cursor, if any: judged with the line, or, for a word
    // typed half on each layout, retyped whole from its keys.
    std::optional<Correction> word_end_correction() const;
    void type_return();
    void erase_one();
    // As forget(), for a key that may move the cursor or change the text: the rest of a word it
    // came in the middle of is not repaired (judged alone it would make a hybrid: «ghbвіт»).
    void break_word();
    // A Left or Right that keeps the cursor on the line; false for any other key.
    bool move_cursor(const Press& key);
    // The user typed on after an undo: its word is learned.
    void learn();
    void apply(const Waiting& waiting);
    // Types the keys with Caps Lock off, and turns it on again unless `leave_off` (the repair
    // inverted the case Caps Lock gave); whether it was left off.
    bool type_keys(const std::vector<Key>& keys, std::uint8_t final_group, bool leave_off);
    // Puts `repair` back on `line`; `gone`: characters the user erased after it meanwhile.
    bool undo(TypedLine& line, const Repair& repair, std::size_t gone);
    // Whether the focus is still on the line's window, readable.
    bool still_there(std::uint32_t window);
    std::uint8_t level_of(std::uint32_t keycode, std::uint8_t group, std::uint16_t modifiers) const;
    bool is_modifier(std::uint32_t keycode) const { return keys_.modifiers.contains(keycode); }
    void count(DayCounts::What what) const;
    void log(const std::string& message) const;

    KeyOutput& output_;
    const repair::KeyboardLayouts& layouts_;
    Exceptions& exceptions_;
    Say log_;
    Say unsaved_;
    Say learned_;
    // The word a deliberate undo put back, learned once the user types on.
    std::optional<std::string> lesson_;
    // The rest of a word whose start a key took away is being typed: it is left alone.
    bool broken_word_ = false;
    bool caps_lock_ = false; // as the last key was read
    // How far left of the line's end the cursor is, moved with Left and Right.
    std::size_t cursor_back_ = 0;
    Keys keys_;
    const repair::Repairer* repairer_ = nullptr;
    TypedLine line_;
    std::uint32_t window_ = 0; // where the line's keys went
    bool paused_ = false;
    bool not_reading_ = false;
    std::string shown_before_;
    std::string shown_after_;
    const DayCounts* counts_ = nullptr;

    std::optional<Repair> last_;
    bool fresh_ = false; // no key since the last repair
    // BackSpace pressed right after the repair: it is put back once the key is up.
    bool undo_waiting_ = false;
    std::optional<Waiting> waiting_;
    // The repair of the word before the Return the user just pressed, typed once the grab
    // holds that Return.
    std::optional<Correction> at_return_;
    // That Return, taken and typed again after the repair once the user lets it go (Shift with
    // it or not).
    std::optional<std::pair<std::uint32_t, bool>> return_to_type_;
    // The line and the last repair as they were when a chord (a shortcut: nimbra-fix's undo)
    // cleared the line, until any other key or a second chord.
    std::optional<BeforeChord> before_chord_;
    // When each key the user holds was pressed: one held past the repeat delay typed more than
    // was seen.
    std::unordered_map<std::uint32_t, std::uint32_t> pressed_at_;
};

} // namespace nimbra::typing
