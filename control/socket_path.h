#pragma once
// Where nimbra-auto's control socket is: auto.socket in a folder nimbra of the user's private
// run-time folder ($XDG_RUNTIME_DIR/nimbra/auto.socket in a desktop session); beside it
// ibus.socket, where the IBus engine takes nimbra-fix's presses.

#include <string>

namespace nimbra::autotype {

// The socket's path, for a client: nothing is made, and nothing is checked but the run-time
// folder itself (runtime::private_runtime_dir). Throws std::system_error as that does.
std::string control_socket_path();

// The socket's path, for the daemon: its folder made private when missing, refused
// (std::system_error) when it is there but others may enter it.
std::string control_socket_path_made();

// The IBus engine's socket, for nimbra-fix and for the engine, as the two above.
std::string engine_socket_path();
std::string engine_socket_path_made();

} // namespace nimbra::autotype
