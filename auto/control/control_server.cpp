#include "auto/control/control_server.h"

#include "control/control_protocol.h"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::autotype {

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
    std::string line;
    bool too_long = false;
};

// The client's command: its first line, or all it sent before closing its end. Nothing when it
// sent nothing in time.
std::optional<Command> read_command(int fd, Clock::time_point deadline) {
    Command command;
    char buffer[max_command_bytes + 1];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            command.line.append(buffer, static_cast<std::size_t>(got));
            if (const std::size_t end = command.line.find('\n'); end != std::string::npos) {
                command.line.resize(end);
                command.too_long = end > max_command_bytes;
                return command;
            }
            if (command.line.size() > max_command_bytes) {
                command.too_long = true;
                return command;
            }
            continue;
        }
        if (got == 0) {
            return command.line.empty() ? std::nullopt : std::optional(command);
        }
        if (errno == EINTR) {
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{fd, POLLIN, 0};
        if (errno != EAGAIN || left.count() <= 0 ||
            ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
    }
}

// Whether all of `line` went at once, without waiting for the other end.
bool sent_whole(int fd, const std::string& line) {
    return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(line.size());
}

std::string_view without_return(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

} // namespace

ControlServer::ControlServer(std::string socket, Controlled& daemon)
    : socket_(std::move(socket)), daemon_(daemon), lock_(socket_ + ".lock") {
    // Held lock: whatever is at the path was left by a daemon that has ended.
    if (::unlink(socket_.c_str()) != 0 && errno != ENOENT) {
        throw std::system_error(errno, std::generic_category(), "cannot replace " + socket_);
    }
    listening_ = UnixSocket::listen_at(socket_);
}

ControlServer::~ControlServer() {
    ::unlink(socket_.c_str());
}

void ControlServer::serve() {
    for (UnixSocket client = listening_.accept_next(); client.valid();
         client = listening_.accept_next()) {
        answer(client);
    }
    publish(); // a command may have changed the state the others watch
}

void ControlServer::answer(UnixSocket& client) {
    if (client.peer_uid() != ::getuid()) {
        return;
    }
    const std::optional<Command> command = read_command(client.fd(), Clock::now() + command_time);
    if (!command) {
        return;
    }
    const std::string reply =
        command->too_long ? too_long_reply() : reply_to(command->line, daemon_);
    const std::string line = reply + "\n";
    if (!sent_whole(client.fd(), line)) {
        return;
    }
    if (!command->too_long && without_return(command->line) == watch_command) {
        publish(); // those watching already are told what this one was, so all know the same
        if (watchers_.size() == max_watchers) {
            watchers_.erase(watchers_.begin());
        }
        watchers_.push_back(std::move(client));
        published_ = reply;
    }
}

void ControlServer::publish() {
    if (watchers_.empty()) {
        return;
    }
    std::string line = state_line(daemon_.status());
    if (line == published_) {
        return;
    }
    published_ = line;
    line += '\n';
    std::erase_if(watchers_,
                  [&line](const UnixSocket& watcher) { return !sent_whole(watcher.fd(), line); });
}

} // namespace nimbra::autotype
