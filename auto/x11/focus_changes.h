#pragma once
// Where the focus moves from one top-level window to another, as events in order with the keys:
// each window under the root (a client's window, or a window manager's frame around one) is
// asked for its focus events, new ones as they are made. A key read before a focus change that
// the server sent after it was typed in the window that had the focus before; the focus read for
// it then is no longer its window's.

#include "x11/display.h"

namespace nimbra::autotype::x11 {

class FocusChanges {
public:
    explicit FocusChanges(nimbra::x11::Display& display);

    // Whether the event tells of the focus moving to another window (not for a grab).
    static bool moves(const xcb_generic_event_t& event);
    // Asks a window made under the root for its focus events.
    void read(const xcb_generic_event_t& event);

private:
    void follow(xcb_window_t window);

    nimbra::x11::Display& display_;
};

} // namespace nimbra::autotype::x11
