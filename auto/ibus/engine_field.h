#pragma once
// The focused field of an IBus client, reached through the engine's signals.

#include "input_method/field.h"
#include "input_method/keycode_reader.h"

#include <ibus.h>

namespace nimbra::auto_ibus {

class EngineField : public input_method::Field {
public:
    // `keys` (which must outlive it) tells the client's numbering of its keys.
    EngineField(IBusEngine* engine, const input_method::KeycodeReader& keys)
        : engine_(engine), keys_(keys) {}

    std::optional<std::u32string> text_before_cursor(std::size_t at_most) override;
    void commit(std::u32string_view text) override;
    void delete_before(std::size_t count) override;
    void retype_with_keys(std::size_t erase, std::u32string_view text) override;

private:
    // A press and a release of the key, as the client's own keyboard would send them.
    void forward_key(guint keyval, guint keycode) const;

    IBusEngine* engine_;
    const input_method::KeycodeReader& keys_;
};

} // namespace nimbra::auto_ibus
