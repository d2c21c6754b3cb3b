#include "control/fix_socket.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::autotype {

namespace {

using Clock = std::chrono::steady_clock;

// nimbra-fix sends its line as soon as it is connected; the engine's main loop waits no longer.
constexpr std::chrono::milliseconds command_time{200};
constexpr std::size_t max_command_bytes = 64;

// The first line the client sends, without its newline; nothing when none came in time.
std::optional<std::string> read_command(int fd) {
    const Clock::time_point deadline = Clock::now() + command_time;
    std::string line;
    char buffer[max_command_bytes];
    while (line.size() <= max_command_bytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            line.append(buffer, static_cast<std::size_t>(got));
            if (const std::size_t end = line.find('\n'); end != std::string::npos) {
                line.resize(end);
                return line;
            }
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            return std::nullopt;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

FixSocket::FixSocket(std::string path, std::function<std::string(std::string_view)> answer)
    : path_(std::move(path)), answer_(std::move(answer)) {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        throw std::system_error(errno, std::generic_category(), "cannot replace " + path_);
    }
    listening_ = UnixSocket::listen_at(path_);
}

FixSocket::~FixSocket() {
    ::unlink(path_.c_str());
}

void FixSocket::serve() {
    for (UnixSocket client = listening_.accept_next(); client.valid();
         client = listening_.accept_next()) {
        answer(client);
    }
}

void FixSocket::answer(const UnixSocket& client) {
    if (client.peer_uid() != ::getuid()) {
        return;
    }
    const std::optional<std::string> command = read_command(client.fd());
    if (!command) {
        return;
    }
    const std::string line = answer_(*command) + "\n";
    ::send(client.fd(), line.data(), line.size(), MSG_NOSIGNAL);
}

} // namespace nimbra::autotype
