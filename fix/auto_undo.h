#pragma once
// nimbra-fix's shortcut pressed right after nimbra-auto repaired a word as it was typed puts that
// word back: the daemon is asked first, over its control socket.

namespace nimbra::fix {

// Whether a running nimbra-auto undid its last automatic repair when asked. False at once when
// none runs (no socket); a daemon that does not answer within half a second counts as none.
bool auto_repair_undone();

} // namespace nimbra::fix
