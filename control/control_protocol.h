#pragma once
// The control socket's protocol: one command a line (pause, resume, status, undo, state,
// reload), one line back; `watch` keeps the connection and is sent a state line at each change.

#include "control/controlled.h"

#include <cstddef>
#include <optional>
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
inline constexpr std::string_view reloaded = "reloaded";
} // namespace reply

// The command after which the connection stays open for state lines.
inline constexpr std::string_view watch_command = "watch"; // namespace reply

// What the daemon answers to `line` (a command without its newline): the command done on
// `daemon`. `pause` and `resume` answer with the state they leave, `status` with the state,
// `state` with state_line(), `reload` once the daemon read its files again, `undo` with whether
// a repair was put back ("undone", followed by "; " and why when the word it learns cannot be
// written), anything else with a line starting "error: ".
std::string reply_to(std::string_view line, Controlled& daemon);

// `status` told in one line: the state word, then tab-separated fields, each a name, '=' and
// a value without tabs or line ends: "running\tlayout=us\tbefore=ghbdsn\tafter=привіт".
std::string state_line(const Status& status);
// The status of a state line; nothing when it is none. Fields it does not know are skipped, so
// a newer daemon's line still reads.
std::optional<Status> parse_state_line(std::string_view line);

// The error line for a command longer than max_command_bytes.
std::string too_long_reply();

} // namespace nimbra::autotype
