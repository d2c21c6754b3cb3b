#pragma once
// Where the desktop session's D-Bus is, found without starting one: GLib and libdbus, asked for a
// session bus that is not there, would start one of their own (autolaunch) that no desktop
// listens on.

#include "runtime/xdg_home.h"

#include <string>

namespace nimbra::runtime {

// DBUS_SESSION_BUS_ADDRESS when it is set and not empty, else unix:path= the socket `bus` in
// $XDG_RUNTIME_DIR (a full path) when it is there; empty when the session has no bus.
std::string session_bus_address(const Environment& environment);
std::string session_bus_address();

} // namespace nimbra::runtime
