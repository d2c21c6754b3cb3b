#include "control/control_client.h"

#include "control/unix_socket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbra::autotype {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is readable or `deadline` has passed; false on the latter.
bool readable_before(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// The first line the daemon sends, read until its newline or the end of the connection.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
    std::string line;
    char buffer[256];
    while (line.find('\n') == std::string::npos && line.size() < 4096) {
        if (!readable_before(fd, deadline)) {
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = line.find('\n');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    line.resize(end);
    return line;
}

} // namespace

std::optional<std::string> ask(const std::string& socket, std::string_view command,
                               std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    // A Unix socket's connect is done at once: it is taken, or refused because nothing listens
    // (or its queue is full, which counts as no answer too).
    const UnixSocket connection = UnixSocket::connect_to(socket);
    if (!connection.valid()) {
        return std::nullopt;
    }
    const std::string line = std::string(command) + "\n";
    if (::send(connection.fd(), line.data(), line.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(line.size())) {
        return std::nullopt;
    }
    return read_line(connection.fd(), deadline);
}

} // namespace nimbra::autotype
