#pragma once
// Starting nimbra-auto with the desktop session: the system's XDG autostart entry is installed
// off (Hidden=true); the user's own entry of the same name, in $XDG_CONFIG_HOME/autostart (else
// ~/.config/autostart), takes its place, on or off.

#include <string>

namespace nimbra::autotype {

// The user's autostart entry's path; throws runtime::NoHomeError when the user has no folder
// for settings.
std::string user_autostart_path();

// The entry starting `program` with the session, or, with `enabled` false, keeping it from
// starting (whatever the system's entry says).
std::string autostart_entry(bool enabled, const std::string& program);

// Writes the user's entry (its folder made when missing); throws std::system_error, or
// runtime::NoHomeError.
void write_user_autostart(bool enabled, const std::string& program);

} // namespace nimbra::autotype
