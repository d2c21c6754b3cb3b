#pragma once
// Whether Caps Lock is on at each key. Most front ends tell it in the key's state; IBus's Wayland
// bridge on KDE hands every key without it, its letter already in the case Caps Lock gave. Until a
// key has come with Caps Lock in its state, a letter tells by its case (a capital without Shift,
// a small one with it), and Caps Lock's own key turns it over for the keys that tell nothing
// (digits and signs, which are letters on another layout).

namespace nimbra::auto_ibus {

class CapsLockReader {
public:
    // A key giving `character` (0 for none) with Shift held or not, and Caps Lock in its state
    // or not: whether Caps Lock is on for it.
    bool read(char32_t character, bool shift, bool lock_in_state);
    // Caps Lock's own key was pressed.
    void caps_lock_pressed() noexcept {
        if (!state_tells_) {
            on_ = !on_;
        }
    }

private:
    bool state_tells_ = false; // a key came with Caps Lock in its state: the state is believed
    bool on_ = false;
};

} // namespace nimbra::auto_ibus
