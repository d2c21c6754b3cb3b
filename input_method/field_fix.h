#pragma once
// The fix key in the focused field, done by the engine through the field's own surrounding text:
// the selection repaired, else the line before the cursor (or only its last word), and pressed
// again right after, put back as it was. No clipboard and no synthetic keys: the engine deletes
// around the cursor and commits, as it does for a repair as you type.

#include "repair/keyboard_layouts.h"
#include "repair/repairer.h"

#include <cstddef>
#include <optional>
#include <string>

namespace nimbra::input_method {

// How far before the selection or the cursor a fix asks the client's text: its line, or a
// selection just put in for the undo, and never the whole of a text that may be megabytes long.
inline constexpr std::size_t fix_context_characters = 10000;

// What the client told of its text: some text around the cursor, the cursor and the selection's
// other end (the same place when nothing is selected), in characters.
struct Surrounding {
    std::u32string text;
    std::size_t cursor = 0;
    std::size_t anchor = 0;
};

// What the key repairs with nothing selected: the line before the cursor, or its last word.
// A selection always goes first.
enum class FixScope { line, word };

// The characters from `before` characters before the cursor to `after` after it are deleted,
// then `text` is committed at the cursor.
struct FieldEdit {
    std::size_t before = 0;
    std::size_t after = 0;
    std::u32string text;
    bool operator==(const FieldEdit&) const = default;
};

struct FixOutcome {
    enum class Kind {
        repaired,
        undone,    // the last fix put back
        unchanged, // the text needs no change
        empty,     // nothing selected and no text before the cursor on its line
        unsure,    // the field may hold a selection it has not told: nothing is done
    };
    Kind kind = Kind::empty;
    FieldEdit edit;                    // for repaired and undone
    std::optional<std::size_t> layout; // the layout the text is typed in now, when it moved
    // Repaired: the case was turned too, of text typed with Caps Lock on by mistake, which is then
    // to be switched off.
    bool case_turned = false;
};

class FieldFix {
public:
    // Without a repairer (no dictionaries) the text is retyped whole between the layouts.
    FieldFix(const repair::KeyboardLayouts& layouts, const repair::Repairer* repairer)
        : layouts_(layouts), repairer_(repairer) {}

    // The press of the key in a field holding `field`. Right after a fix, while the text it put
    // in is still just before the cursor (or selected), the press puts back what was there.
    FixOutcome press(const Surrounding& field, FixScope scope);
    // The focus went to another field, or the user typed on: the next press repairs afresh.
    void forget() noexcept { last_.reset(); }

    // What the engine sees of the field. A client that tells its selection sends an anchor with
    // its surrounding text: Qt after each key that moves the cursor, a GTK 3 text view before the
    // next key, GTK 4 through a Wayland compositor's text input. GTK's entries (GTK 3 and 4) and
    // GTK 4's text view, through IBus's own modules, tell none, and a commit there replaces the
    // selection. So after a key or a click that may select (Shift with a cursor key, a shortcut, a
    // reset), a press does nothing until the field has told its text since in a way that shows
    // its selection, or a character typed has replaced whatever was selected.
    void told(std::size_t cursor, std::size_t anchor) noexcept {
        told_since_keys_ = true;
        tells_selection_ = tells_selection_ || cursor != anchor;
    }
    void may_select() noexcept {
        may_hide_selection_ = true;
        told_since_keys_ = false;
    }
    void typed() noexcept { may_hide_selection_ = false; }
    // A new field: whether it tells its selections is not known yet.
    void focused() noexcept {
        last_.reset();
        tells_selection_ = false;
        may_select();
    }

private:
    struct Done {
        std::u32string shown;    // what the fix put in
        std::u32string original; // what was there before
    };

    FixOutcome fix_selection(const Surrounding& field);
    FixOutcome fix_before_cursor(const Surrounding& field, FixScope scope);
    // The outcome of replacing `original`, reached by `edit` less its text, with `result`.
    FixOutcome replaced(FieldEdit edit, std::u32string original, std::u32string result);
    std::string repaired_words(std::string_view text) const;
    // Whether a line of `text` was typed with Caps Lock on by mistake.
    bool caps_locked(std::string_view text) const;

    const repair::KeyboardLayouts& layouts_;
    const repair::Repairer* repairer_;
    std::optional<Done> last_;
    bool tells_selection_ = false; // the field has told a selection since its focus
    bool may_hide_selection_ = true;
    bool told_since_keys_ = false; // its text told since the last key that may select
};

} // namespace nimbra::input_method
