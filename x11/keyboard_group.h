#pragma once
// The keyboard's layout group through the XKB extension: which group holds a layout, and locking
// the keyboard to it, as the layout switcher does.

#include "x11/display.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::x11 {

class KeyboardGroup {
public:
    // nullopt-like when the server has no XKB: every call then does nothing.
    explicit KeyboardGroup(Display& display);

    // The group (0 to 3) whose layout is `layout` ("us", "ua"), from the keymap's symbols;
    // nullopt when the keymap has no such layout.
    std::optional<int> group_of(std::string_view layout);
    // Locks the keyboard to the group; false when the server refused or has no XKB.
    bool lock(int group);
    // Unlocks Caps Lock, as pressing it again would; false when the server refused or has no
    // XKB.
    bool caps_lock_off();

private:
    Display& display_;
    bool present_ = false;
};

// The layouts of the keymap's symbols ("pc+us+ua:2+inet(evdev)"), by group: the first layout
// without a ":N" is group 0, "ua:2" is group 1. Variants in brackets are dropped ("us(intl)" is
// "us"). Missing groups are empty.
std::array<std::string, 4> layouts_of_symbols(std::string_view symbols);

} // namespace nimbra::x11
