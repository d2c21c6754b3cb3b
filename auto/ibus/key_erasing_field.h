#pragma once
// A field whose front end drops the engine's deletions: IBus's Wayland bridge before 1.5.34 (KDE's
// input method) passes no deletion on to the compositor. The characters before the cursor are
// erased with BackSpace keys instead, and what is committed after them waits until the client's
// surrounding text shows the keys done: a client applies a commit as it comes but queues its
// keys, so a commit sent at once lands among the characters the keys are still to erase.

#include "input_method/field.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::auto_ibus {

// A key the client is to get after the held text (the Return that ends the line of a repair).
struct HeldKey {
    std::uint32_t keyval = 0;
    std::uint32_t keycode = 0;
    std::uint32_t state = 0;
    bool operator==(const HeldKey&) const = default;
};

class KeyErasingField : public input_method::Field {
public:
    // `client` must outlive it: the field as the front end reaches it.
    explicit KeyErasingField(input_method::Field& client) : client_(client) {}

    // While text waits, the text before the cursor as it is once the keys are done and the text
    // committed: what the typing goes on from.
    std::optional<std::u32string> text_before_cursor(std::size_t at_most) override;
    void commit(std::u32string_view text) override;
    void delete_before(std::size_t count) override;
    void retype_with_keys(std::size_t erase, std::u32string_view text) override;

    // Whether text waits for the keys.
    bool holding() const noexcept { return kept_.has_value(); }
    // The key goes to the client after the held text.
    void hold_key(const HeldKey& key) { keys_.push_back(key); }
    // The client told its text anew: once it shows the keys done, the held text goes to it and
    // the keys held after it are given back, for the engine to forward. None while it waits.
    std::optional<std::vector<HeldKey>> told();
    // What waits goes to the client now (another key came, the focus left, the wait was too
    // long); the keys held after it are given back.
    std::vector<HeldKey> release();

private:
    input_method::Field& client_;
    // What the keys leave before the cursor, as far as the typing looks; none while nothing waits.
    std::optional<std::u32string> kept_;
    // Whether the client holds more before the cursor than `kept_`.
    bool kept_cut_ = false;
    std::u32string held_;
    std::vector<HeldKey> keys_;
};

} // namespace nimbra::auto_ibus
