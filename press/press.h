#pragma once
// One press of nimbra-fix's shortcut: which change it makes (the clipboard's text pasted at the
// cursor, the selection replaced, the last repair undone, or the line before the cursor
// repaired), made through a Desktop, and the exit status and line that tell how it went.

#include "press/desktop.h"
#include "press/press_options.h"
#include "press/undo_memory.h"

#include <functional>
#include <memory>
#include <string>

namespace nimbra::press {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_not_pasted = 3;

// How a press ended: its exit status and the one line that says why (empty: nothing to say).
struct Said {
    int status = exit_ok;
    std::string line;
};

// The change a press makes in the focused window of `desktop`, made; `memory` is the undo of
// this display. With `selection_untold` (the input method's word that the field may hold a
// selection it has not told) only a selection found on the desktop is repaired: keys sent to
// select the line would change the hidden selection instead. Desktop errors are left to the
// caller.
Said press(const Options& options, Desktop& desktop, const UndoMemory& memory,
           bool selection_untold = false);

// Opens the desktop of the session (`wayland`: a Wayland one, else X11).
using DesktopOpener = std::function<std::unique_ptr<Desktop>(bool wayland)>;

// Who pressed: nimbra-fix's shortcut, which takes back nimbra-auto's last repair first when it
// has one, or nimbra-auto's own repair key, which has looked for that itself.
enum class Presser { shortcut, repair_key };

// A whole run on the session the environment names (WAYLAND_DISPLAY, DISPLAY): one run at a
// time on each display, nimbra-auto's last repair taken back when the shortcut pressed and it has
// one, then press(); every error of the desktop, the layouts and the helper programs said in one
// line. The keyboard's layouts are read afresh for each run.
Said fix_in_place(const Options& options, const DesktopOpener& open,
                  Presser presser = Presser::shortcut);

} // namespace nimbra::press
