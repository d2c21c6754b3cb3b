#pragma once
// The control socket's protocol: one command a line (pause, resume, status, undo), one line back.

#include "controlled.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra::autotype {

// The longest command line taken, its newline left out; a longer one gets an error back.
constexpr std::size_t max_command_bytes = 64;

// The replies, without their newline.
namespace reply {
inline constexpr std::string_view paused = "paused";
inline constexpr std::string_view running = "running";
inline constexpr std::string_view undone = "undone";
inline constexpr std::string_view nothing_to_undo = "nothing to undo";
} // namespace reply

// What the daemon answers to `line` (a command without its newline): the command done on
// `daemon`. `pause` and `resume` answer with the state they leave, `status` with the state,
// `undo` with whether a repair was put back, anything else with a line starting "error: ".
std::string reply_to(std::string_view line, Controlled& daemon);

// The error line for a command longer than max_command_bytes.
std::string too_long_reply();

} // namespace nimbra::autotype
