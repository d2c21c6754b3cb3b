#pragma once
// The focused field of an IBus client, reached through the engine's signals.

#include "input_method/field.h"

#include <ibus.h>

namespace nimbra::auto_ibus {

class EngineField : public input_method::Field {
public:
    // `keycode_offset`: what the client's keycodes lack of X's (8 in IBus's numbering).
    EngineField(IBusEngine* engine, guint keycode_offset)
        : engine_(engine), keycode_offset_(keycode_offset) {}

    std::optional<std::u32string> text_before_cursor(std::size_t at_most) override;
    void commit(std::u32string_view text) override;
    void delete_before(std::size_t count) override;
    void retype_with_keys(std::size_t erase, std::u32string_view text) override;

private:
    // A press and a release of the key, as the client's own keyboard would send them.
    void forward_key(guint keyval, guint keycode) const;

    IBusEngine* engine_;
    guint keycode_offset_;
};

} // namespace nimbra::auto_ibus
