#pragma once
// Asking a running nimbra-auto over its control socket, as `nimbra-auto --pause` and nimbra-fix
// do. Every step is bounded: a missing socket costs one failed connect, and a daemon that does
// not answer in time counts as none.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra::autotype {

// The daemon's one-line answer to `command` (without its newline), or nothing when no daemon
// listens at `socket` or none answered within `limit`.
std::optional<std::string> ask(const std::string& socket, std::string_view command,
                               std::chrono::milliseconds limit);

} // namespace nimbra::autotype
