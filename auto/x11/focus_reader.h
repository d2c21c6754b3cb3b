#pragma once
// The window that has the keyboard's focus, read from the server itself (so under any window
// manager or none), with the class and the process (_NET_WM_PID) of its top-level window.

#include "auto/policy.h"
#include "x11/display.h"

#include <string>

namespace nimbra::autotype::x11 {

class FocusReader {
public:
    explicit FocusReader(nimbra::x11::Display& display) : display_(display) {}

    // One round trip; the class and pid are read again only when the focus moved to another
    // window, or when an event said the window the answer was read from may have changed.
    FocusedWindow focused();
    // A window destroyed or reparented, or the focus moving: the window id read next may be
    // another window under the same id (the server gives a gone client's ids to the next
    // one), so its class is read again.
    void read(const xcb_generic_event_t& event);

private:
    // The window with a WM_CLASS: the window, one of its ancestors below the root, or else one
    // of the top-level's children (a window manager's frame holds the client); none without.
    xcb_window_t client_of(xcb_window_t window);
    std::string class_property(xcb_window_t window);
    std::uint32_t pid_property(xcb_window_t window);

    nimbra::x11::Display& display_;
    FocusedWindow last_;
    bool known_ = false; // last_ holds a class read since the last such event
};

} // namespace nimbra::autotype::x11
