#pragma once
// The text field that has the focus, as an engine reaches it through its framework (IBus,
// fcitx5): what it can do to the text before the cursor.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::input_method {

class Field {
public:
    virtual ~Field() = default;

    // The last `at_most` characters before the cursor (all of them where there are fewer) as the
    // client last told its text (its surrounding text); none when it has told none, or text is
    // selected. Only what the typing compares: a client may offer a text of any length.
    virtual std::optional<std::u32string> text_before_cursor(std::size_t at_most) = 0;
    // Inserts the text at the cursor.
    virtual void commit(std::u32string_view text) = 0;
    // Erases just before the cursor through the client's surrounding text: `count` characters,
    // or for a client that counts the deletion in the bytes of their UTF-8 (GTK 3 under GNOME
    // Shell 43), the characters of that many bytes.
    virtual void delete_before(std::size_t count) = 0;
    // For a client without surrounding text: sends it key presses instead, each BackSpace key
    // erasing one character, then the text typed as keys, so that both arrive in order.
    virtual void retype_with_keys(std::size_t erase, std::u32string_view text) = 0;
};

} // namespace nimbra::input_method
