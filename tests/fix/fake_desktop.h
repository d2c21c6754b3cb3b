#pragma once
// A desktop with one text field that has the focus, for nimbra-fix's press without a display:
// the field's text, its cursor and selection, the keys that select and paste acting on it as a
// toolkit's do, and the primary selection owned by the field or by another window.

#include "press/desktop.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::press::testing {

class FakeDesktop final : public Desktop {
public:
    // `field` is the field's text with `|` at the cursor, and `[` and `]` around the selected
    // text (the cursor at its end): "Привіт, ghbdsn|", "[Ghbdsn]".
    explicit FakeDesktop(const std::string& field);

    // The field's text now, without marks.
    const std::string& text() const { return text_; }

    // What the test sets up.
    std::string other_selection;  // the primary selection of another window, when the field's
                                  // own selection is empty
    bool terminal = false;        // the field is a terminal's
    bool offers_selection = true; // false: the field's selection is in no primary selection, as
                                  // a GTK 4 entry's made with the keyboard
    bool shown = true;            // what selection_shown() answers
    Pasted::Outcome outcome = Pasted::Outcome::taken;
    Kept held;            // the clipboard
    long now = 10;        // the desktop's clock at the paste
    long selected_at = 0; // when the field's selection was made

    // What the press did.
    std::size_t reselects = 0;         // calls of reselect(), each a wait for the field
    std::optional<std::string> locked; // the layout locked
    bool caps_lock_switched_off = false;
    std::optional<std::string> primary_offered;

    std::string selection() override;
    bool selection_in_focus() override;
    bool selected_since(const std::string& when) override;
    bool selection_shown(const std::string& text) override;
    std::string select(const std::string& keys) override;
    std::optional<std::string> reselect(std::size_t steps, const std::string& expected) override;
    void collapse() override;
    std::string focus() override { return "field"; }
    Kept clipboard() override { return held; }
    bool in_terminal() override { return terminal; }
    Pasted paste(const std::string& text, const std::string& keys) override;
    void restore(const Kept& kept) override { held = kept; }
    void leave(const std::string& text) override;
    bool lock_layout(const std::string& layout) override;
    void caps_lock_off() override { caps_lock_switched_off = true; }
    void offer_primary(const std::string& text) override { primary_offered = text; }

private:
    std::string selected() const;

    std::string text_;
    std::size_t cursor_ = 0;
    std::optional<std::size_t> anchor_; // the selection's other end
};

// A clipboard holding `text` as UTF8_STRING.
Kept text_clipboard(const std::string& text);

} // namespace nimbra::press::testing
