#pragma once
// The focused field of an IBus client, reached through the engine's signals.

#include "auto/ibus/field.h"

#include <ibus.h>

namespace nimbra::auto_ibus {

class EngineField : public Field {
public:
    explicit EngineField(IBusEngine* engine) : engine_(engine) {}

    std::optional<std::u32string> text_before_cursor() override;
    void commit(std::u32string_view text) override;
    void delete_before(std::size_t count) override;
    void retype_with_keys(std::size_t erase, std::u32string_view text) override;

private:
    // A press and a release of the key, as the client's own keyboard would send them.
    void forward_key(guint keyval, guint keycode) const;

    IBusEngine* engine_;
};

} // namespace nimbra::auto_ibus
