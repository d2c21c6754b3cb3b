#pragma once
// Finds out before Qt starts whether the display Qt is about to use can be opened. Qt's X and
// Wayland platforms abort the program when theirs cannot.

#include <memory>
#include <string>
#include <vector>

namespace nimbra {

struct DisplayProbe {
    bool usable = true;
    // When not usable: the displays that were tried, named for the user, e.g.
    // "the X display \":250\"".
    std::string tried;
    // When not usable on a Wayland desktop for want of Qt's Wayland platform plug-in: says so.
    std::string missing;
    // The probe's own connection to the X display that opened, kept until Qt has its own: an X
    // server with no other client resets when the last one leaves, and refuses connections
    // meanwhile.
    std::shared_ptr<void> connection;
};

// The one line that tells the user why no window opens, for a probe that is not usable.
std::string problem_of(const DisplayProbe& probe);

// The folders in which Qt looks for its platform plug-ins, in Qt's order:
// QT_QPA_PLATFORM_PLUGIN_PATH, then "platforms" in each folder of QT_PLUGIN_PATH and in Qt's own
// plug-in folder.
std::vector<std::string> platform_plugin_dirs();

// Tries the platforms Qt will try, in Qt's order (QT_QPA_PLATFORM, else the desktop session's
// type, then X), and stops at the first that works. Platforms other than X and Wayland are
// taken as usable: they need no display server. Qt's Wayland plug-in is looked for in
// `plugin_dirs` (by default platform_plugin_dirs()), and only when the answer matters: when a
// Wayland display opens, or when none does on a Wayland desktop. An X session that opens its
// display lists no folder.
DisplayProbe probe_display();
DisplayProbe probe_display(const std::vector<std::string>& plugin_dirs);

} // namespace nimbra
