#pragma once
// Caps Lock switched off after a repair that turned the case of a word typed with it on by
// mistake, as the X11 daemon and nimbra-fix do. IBus gives an engine no call for it. Where the
// engine serves an X11 display (IBus's X11 front end, or GTK's and Qt's IBus modules under X),
// XKB's lock is let go on that display; in a Wayland session the compositor keeps the lock and
// nothing an engine sends reaches it, so it stays on (docs/wayland.md).

#include <memory>

namespace nimbra::x11 {
class Display;
}

namespace nimbra::auto_ibus {

class CapsLock {
public:
    CapsLock();
    ~CapsLock();
    CapsLock(const CapsLock&) = delete;
    CapsLock& operator=(const CapsLock&) = delete;

    // Switches it off where the session lets it; false where it does not (a Wayland session, no
    // X server to reach, or one that refused).
    bool off();

private:
    std::unique_ptr<x11::Display> display_; // opened at the first use
    bool unreachable_ = false;
};

} // namespace nimbra::auto_ibus
