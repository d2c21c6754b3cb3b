#pragma once
// nimbra-auto's options that work on the running daemon or on its start rather than starting
// one: --pause, --resume, --status, --undo, --enable-autostart, --disable-autostart.

#include <optional>
#include <string>
#include <vector>

namespace nimbra::autotype {

// How long a client waits for the daemon's answer.
inline constexpr int answer_milliseconds = 1000;

// When `args` (the command line after the program's name) is one of those options, does it
// and gives back the exit status: 0 done (--status prints "running" or "paused"), 1 with a
// one-line message when no daemon answers or the file cannot be written, 2 with one saying what
// is wrong when anything else is given beside it. Nothing when none of them is given, or
// --help or --version is. `program` is the path the autostart entry starts.
std::optional<int> run_control_option(const std::vector<std::string>& args,
                                      const std::string& program);

// The lines of --help that tell how to start, pause, undo and exclude.
std::string control_help_text();

} // namespace nimbra::autotype
