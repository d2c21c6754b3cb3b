#pragma once
// Finds out before Qt starts whether the display Qt is about to use can be opened. Qt's X and
// Wayland platforms abort the program when theirs cannot.

#include <memory>
#include <string>

namespace nimbra {

struct DisplayProbe {
    bool usable = true;
    // When not usable: the displays that were tried, named for the user, e.g.
    // "the X display \":250\"".
    std::string tried;
    // The probe's own connection to the X display that opened, kept until Qt has its own: an X
    // server with no other client resets when the last one leaves, and refuses connections
    // meanwhile.
    std::shared_ptr<void> connection;
};

// Tries the platforms Qt will try, in Qt's order (QT_QPA_PLATFORM, else the desktop session's
// type, then X), and stops at the first that works. Platforms other than X and Wayland are
// taken as usable: they need no display server.
DisplayProbe probe_display();

} // namespace nimbra
