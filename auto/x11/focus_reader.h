#pragma once
// The window that has the keyboard's focus, read from the server itself (so under any window
// manager or none), with the class of its top-level window.

#include "display.h"
#include "policy.h"

#include <string>

namespace nimbra::autotype::x11 {

class FocusReader {
public:
    explicit FocusReader(fix::x11::Display& display) : display_(display) {}

    // One round trip; the class is read again only when the focus moved to another window.
    FocusedWindow focused();

private:
    // The class in WM_CLASS of the window, of its ancestors below the root, or else of the
    // top-level's children (a window manager's frame holds the client).
    std::string class_of(xcb_window_t window);
    std::string class_property(xcb_window_t window);

    fix::x11::Display& display_;
    FocusedWindow last_;
};

} // namespace nimbra::autotype::x11
