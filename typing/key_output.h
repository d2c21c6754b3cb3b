#pragma once
// What the daemon's decisions act on: the window that has the focus, and the keys typed into it.
// The X11 daemon types them with XTEST; the tests keep a screen of their own.

#include "typing/typed_line.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nimbra::typing {

// The window that keys typed now would go to.
struct Focus {
    std::uint32_t window = 0; // 0 when none is known
    // Whether its keys may be read: no password field, no excluded window, no hidden prompt, and
    // the checks finished in time.
    bool readable = false;
};

class KeyOutput {
public:
    virtual ~KeyOutput() = default;

    // Where the focus is now, read afresh.
    virtual Focus focus() = 0;
    // Lets go of the modifiers the user still holds, which would change the keys typed.
    virtual void release_held_modifiers() = 0;
    virtual void erase(std::size_t characters) = 0;
    // Each key at its level; the keyboard is left on `final_group`.
    virtual void type(const std::vector<Key>& keys, std::uint8_t final_group) = 0;
    // The Return the keyboard's grab holds goes on to the window (`to_window`), or is kept from
    // it, to be typed again after a repair.
    virtual void release_return(bool to_window) = 0;
    // Types again the Return taken from the window before a repair (with Shift when `shifted`).
    virtual void retype_return(std::uint32_t keycode, bool shifted) = 0;
    // Whether the key is down now.
    virtual bool key_down(std::uint32_t keycode) = 0;
    // Caps Lock on or off (a repair is typed with it off, its keys worked out without it).
    virtual void set_caps_lock(bool on) = 0;
};

} // namespace nimbra::typing
