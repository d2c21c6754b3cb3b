#pragma once
// The engine's end of ibus.socket (control/socket_path.h): nimbra-fix's shortcut, pressed while
// the engine serves the focused field, is done by the engine in that field. One command a line,
// "fix line" or "fix word", one line back: "repaired", "undone", "unchanged", "empty",
// "unsure" (the field may hold a selection it has not told the engine: nimbra-fix then repairs
// only a selection it finds itself) or "no field" (no field the engine serves tells its text:
// nimbra-fix then does it itself). Only
// this user's processes are answered. Whoever serves it (the IBus engine on GLib's main loop,
// the fcitx5 addon on fcitx5's) watches fd() and calls serve() when it is readable.

#include "control/unix_socket.h"

#include <functional>
#include <string>
#include <string_view>

namespace nimbra::autotype {

namespace fix_reply {
inline constexpr std::string_view repaired = "repaired";
inline constexpr std::string_view undone = "undone";
inline constexpr std::string_view unchanged = "unchanged";
inline constexpr std::string_view empty = "empty";
inline constexpr std::string_view unsure = "unsure";
inline constexpr std::string_view no_field = "no field";
} // namespace fix_reply

class FixSocket {
public:
    // `answer` gets each command line (its newline left out) and gives the line back. Listens at
    // `path`, replacing what a former engine left there; throws std::system_error.
    FixSocket(std::string path, std::function<std::string(std::string_view)> answer);
    FixSocket(const FixSocket&) = delete;
    FixSocket& operator=(const FixSocket&) = delete;
    // Removes the socket.
    ~FixSocket();

    // Readable whenever a connection waits.
    int fd() const { return listening_.fd(); }
    // Answers every connection waiting.
    void serve();

private:
    void answer(const UnixSocket& client);

    std::string path_;
    std::function<std::string(std::string_view)> answer_;
    UnixSocket listening_;
};

} // namespace nimbra::autotype
