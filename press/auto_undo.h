#pragma once
// nimbra-fix's shortcut pressed right after nimbra-auto repaired a word as it was typed puts that
// word back: the daemon is asked first, over its control socket.

#include <string>

namespace nimbra::press {

// Whether a running nimbra-auto undid its last automatic repair when asked. False at once when
// none runs (no socket); a daemon that does not answer within half a second counts as none, and
// so does one that types on another X display than `display` (another session of the user's, or
// another run without a runtime folder of its own): its undo would change nothing here.
bool auto_repair_undone(const std::string& display);

} // namespace nimbra::press
