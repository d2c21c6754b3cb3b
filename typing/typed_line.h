#pragma once
// The current line as the user typed it, key by key: what each key gave as typed, and what is on
// screen now as far as the daemon knows (a repaired word shows other characters than its keys
// gave). A word is judged beside what is shown; undoing a repair types back what was typed.

#include "repair/keyboard_layouts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra::typing {

// A key as the keyboard took it: its X keycode, its level (0, or 1 with Shift) and the layout
// group it was read in.
struct Key {
    std::uint32_t keycode = 0;
    std::uint8_t level = 0;
    std::uint8_t group = 0;
    bool operator==(const Key&) const = default;
};

class TypedLine {
public:
    explicit TypedLine(const repair::KeyboardLayouts& layouts) : layouts_(&layouts) {}

    // The printable character the key gives in its group, 0 for none (a cursor key, Escape,
    // Return, a group the keymap does not have).
    static char32_t character(const repair::KeyboardLayouts& layouts, Key key) noexcept;

    // The key as typed; false (and nothing kept) when it gives no printable character in its
    // group: such a key is no part of the line.
    bool type(Key key);
    void backspace();
    void clear();
    bool empty() const noexcept { return typed_.empty(); }
    std::size_t size() const noexcept { return typed_.size(); }

    // What is on screen, one character a key.
    const std::u32string& text() const noexcept { return shown_; }
    // What the keys gave as the user typed them.
    const std::u32string& as_typed() const noexcept { return typed_; }
    // The key that gave what is shown at `at`, and the one the user typed there.
    const Key& key(std::size_t at) const noexcept { return keys_[at]; }
    const Key& typed_key(std::size_t at) const noexcept { return original_[at]; }
    // Whether the character at `at` is on screen as its key gave it (no repair changed it).
    bool shown_as_typed(std::size_t at) const noexcept { return shown_[at] == typed_[at]; }
    // Where the word before the cursor starts: past the last space (0 when there is none).
    std::size_t word_start() const noexcept;

    // The characters from `at` on are shown as `text` now (as many as there were), typed with
    // `keys`, in their place; what they were as typed stays.
    void show(std::size_t at, std::u32string_view text, const std::vector<Key>& keys);

    const repair::KeyboardLayouts& layouts() const noexcept { return *layouts_; }

private:
    const repair::KeyboardLayouts* layouts_;
    std::u32string typed_;
    std::u32string shown_;
    std::vector<Key> keys_;     // the keys that gave what is shown
    std::vector<Key> original_; // the keys the user typed
};

} // namespace nimbra::typing
