#pragma once
// The focused field of an fcitx5 input context, as the typist reaches it: its surrounding text,
// else forwarded BackSpace keys.

#include "input_method/field.h"

#include <cstdint>
#include <fcitx/inputcontext.h>

namespace nimbra::auto_fcitx5 {

class ContextField : public input_method::Field {
public:
    // `keycode_offset`: what the client's keycodes lack of X's (0: fcitx5 hands X's own).
    ContextField(fcitx::InputContext& context, std::uint32_t keycode_offset)
        : context_(context), keycode_offset_(keycode_offset) {}

    std::optional<std::u32string> text_before_cursor(std::size_t at_most) override;
    void commit(std::u32string_view text) override;
    void delete_before(std::size_t count) override;
    void retype_with_keys(std::size_t erase, std::u32string_view text) override;

private:
    // A press and a release of the key, as the client's own keyboard would send them.
    void forward_key(const fcitx::Key& key);

    fcitx::InputContext& context_;
    std::uint32_t keycode_offset_;
};

} // namespace nimbra::auto_fcitx5
