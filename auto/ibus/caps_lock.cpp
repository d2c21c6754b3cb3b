#include "auto/ibus/caps_lock.h"

#include "x11/display.h"
#include "x11/keyboard_group.h"
#include "x11/x11_error.h"

#include <cstdlib>

namespace nimbra::auto_ibus {

namespace {

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

CapsLock::CapsLock() = default;
CapsLock::~CapsLock() = default;

bool CapsLock::off() {
    // In a Wayland session DISPLAY is XWayland's, whose lock is not the compositor's.
    if (unreachable_ || set("WAYLAND_DISPLAY") || !set("DISPLAY")) {
        return false;
    }
    try {
        if (!display_) {
            display_ = std::make_unique<x11::Display>(nullptr);
        }
        return x11::KeyboardGroup(*display_).caps_lock_off();
    } catch (const x11::X11Error&) {
        // No X server to reach (it may have gone): not tried again.
        display_.reset();
        unreachable_ = true;
        return false;
    }
}

} // namespace nimbra::auto_ibus
