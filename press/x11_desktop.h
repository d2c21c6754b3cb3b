#pragma once
// The X11 desktop of nimbra-fix, served from inside the process: the selections read and owned
// through the core protocol (with XFIXES to see a selection change), the keys sent with XTEST.

#include "press/desktop.h"

#include <memory>

namespace nimbra::press {

// Connects to $DISPLAY; throws DesktopError naming the display that cannot be opened, or what
// the server lacks, before anything is changed.
std::unique_ptr<Desktop> open_x11();

} // namespace nimbra::press
