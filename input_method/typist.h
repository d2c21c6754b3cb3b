#pragma once
// The typing in the focused field (the framework gives the engine one field after another): each
// key turned into the character it gives on the layout in use and inserted, the line kept as it was
// typed, and at each word's end the word repaired when the repair is sure, in place, the layout
// switched to the repaired word's. BackSpace after a repair erases the ending key, as anywhere;
// the repair key right after it puts the word back as typed, and the word is learned as an
// exception once the user types on.

#include "input_method/field.h"
#include "input_method/session.h"
#include "typing/typed_line.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nimbra::input_method {

// A key press as the engine reads it: the X keycode (IBus gives it less 8) and the modifiers
// that choose its level. Keys with Ctrl, Alt or Super never come here.
struct KeyPress {
    std::uint32_t keycode = 0;
    bool shift = false;
    bool caps_lock = false;
    // What the client types of the key itself when the engine leaves it alone (its own keymap's
    // character), or 0 where that is not to be relied on. Where it is what the engine would
    // type, the key is left to the client: a commit less over the bus at each key.
    char32_t client_types = 0;
};

// What the client is to do with a key press.
enum class Answer {
    handled, // nothing: the engine inserted what it gave
    pass_on, // handle it itself (the key gives no character the engine types)
    forward, // get it back as a forwarded key, after the keys a repair forwarded before it
};

class Typist {
public:
    explicit Typist(Session& session) : session_(session), line_(session.layouts()) {}

    // Whether the client tells its text and can erase before the cursor itself
    // (IBus's IBUS_CAP_SURROUNDING_TEXT, fcitx5's SurroundingText); when it cannot, a repair is
    // made with BackSpace keys. Where it tells its text, a repair is made only when the text before
    // the cursor is what the line shows, and the line's first word not the end of a word that was
    // there before.
    void set_surrounding_text(bool supported) noexcept { surrounding_text_ = supported; }

    Answer press(const KeyPress& key, Field& field);
    // BackSpace: the client erases (the repair before it stays).
    void backspace();
    // The repair key: puts the repair just made back as typed; false when there is none.
    bool undo(Field& field);
    // Whether the last key's repair turned the case of a word typed with Caps Lock on by mistake
    // («gHBDSN» → «Привіт»), so that the engine switches Caps Lock off where its desktop lets it;
    // true once for each such repair.
    bool take_caps_lock_off() noexcept { return std::exchange(caps_lock_off_, false); }
    // The cursor moved or the text changed: the line starts afresh.
    void forget();
    // The focus went elsewhere (a click in the indicator's menu takes it too). Where the client
    // tells its text, the line is kept for the focus's return, and holds only while the text
    // before the cursor is still the line's, as before any repair; elsewhere it starts afresh.
    void leave();
    // The client reset its input context: as forget(), but for the resets that the BackSpace keys
    // of a repair bring about (GTK resets after each), which change nothing the line knows.
    void reset();
    // The client told its text anew. Right after a replacement through the surrounding text, a
    // client that erased only the last characters whose UTF-8 the count sent reaches into counts
    // in bytes: the rest is erased, and its deletions are counted so from then on, until the focus
    // leaves. Keys check it too, should the client tell its text late. Not where the client has
    // a key of the user's first (a BackSpace, the line's end that made the repair).
    void told_text(Field& field);
    // Replaces the last `erase` characters before the cursor with `text` through the client's
    // surrounding text, counted as the client counts (see told_text): the repair key's fix too.
    void replace_in_text(std::size_t erase, std::u32string_view text, Field& field);
    // Whether the focused client is known to count its deletions in bytes (see told_text).
    bool counts_bytes() const noexcept { return counts_bytes_; }

private:
    // The repair just made, while nothing was typed after its ending key.
    struct Undo {
        std::size_t begin;       // where the repaired words start on the line
        std::u32string shown;    // what the repair typed, with the ending key's character
        std::u32string as_typed; // what the user typed, with the ending key's character
        typing::Key ending;      // the ending key as the user typed it
    };

    // A replacement through the surrounding text whose deletion is not yet seen made.
    struct Replaced {
        std::u32string before; // the character before the ones erased, if there is one
        std::u32string erased;
        // What was committed after them: the replacement, and what was typed on since.
        std::u32string committed;
    };

    void learn();
    // Commits typed text, which goes with a replacement not yet seen made.
    void commit(std::u32string_view text, Field& field);
    // Answers a word-ending key: the word repaired first when the repair is sure.
    Answer end_word(typing::Key key, const KeyPress& press, Field& field);
    // The character the key typed: left to the client where it types the same, else committed.
    Answer type_on(char32_t typed, const KeyPress& press, Field& field);
    // Whether the words from `begin` on are on screen before the cursor as the line has them.
    bool on_screen(std::size_t begin, Field& field) const;
    // Replaces the last `erase` characters before the cursor with `text`.
    void replace(std::size_t erase, const std::u32string& text, Field& field);
    bool erase_with_keys() const noexcept {
        return !surrounding_text_ || session_.erase_with_keys();
    }

    Session& session_;
    typing::TypedLine line_;
    std::optional<Undo> undo_;
    // The word an undo put back, learned once the user types on.
    std::optional<std::string> lesson_;
    bool surrounding_text_ = false;
    // Since the focus left with a line kept: at the first key after it comes back, the line holds
    // only if it is still what is before the cursor.
    bool returning_ = false;
    // The client's resets still to come from the BackSpace keys just sent, until the next key.
    std::size_t own_resets_ = 0;
    bool caps_lock_off_ = false;
    std::optional<Replaced> replaced_;
    bool counts_bytes_ = false;
};

} // namespace nimbra::input_method
