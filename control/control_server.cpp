#include "control/control_server.h"

#include "control/control_protocol.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::autotype {

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the socket has now onto `into`, at most `limit` bytes in all; false once the other
// end has closed it (or it failed).
bool read_available(int fd, std::string& into, std::size_t limit) {
    char buffer[256];
    while (into.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    return true;
}

std::string_view without_return(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

void watch_readable(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch the control socket");
    }
}

} // namespace

ControlServer::ControlServer(std::string socket, Controlled& daemon)
    : socket_(std::move(socket)), daemon_(daemon), lock_(socket_ + ".lock"),
      ready_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (!ready_.valid()) {
        throw std::system_error(errno, std::generic_category(), "cannot watch the control socket");
    }
    // Held lock: whatever is at the path was left by a daemon that has ended.
    if (::unlink(socket_.c_str()) != 0 && errno != ENOENT) {
        throw std::system_error(errno, std::generic_category(), "cannot replace " + socket_);
    }
    listening_ = UnixSocket::listen_at(socket_);
    watch_readable(ready_.fd(), listening_.fd());
}

ControlServer::~ControlServer() {
    ::unlink(socket_.c_str());
}

void ControlServer::serve() {
    // Each socket is read below as far as it goes: the epoll instance, which only wakes the loop,
    // is readable again only once one of them has more.
    accept_waiting();
    const Clock::time_point now = Clock::now();
    std::erase_if(clients_, [this, now](Client& client) {
        return !answer(client) || client.deadline <= now;
    });
    drain_watchers();
    publish(); // a command may have changed the state the others watch
}

void ControlServer::accept_waiting() {
    for (UnixSocket client = listening_.accept_next(); client.valid();
         client = listening_.accept_next()) {
        if (client.peer_uid() != ::getuid()) {
            continue;
        }
        // What it sent already is answered at once: a flood of others cannot push it out first.
        Client waiting{std::move(client), {}, Clock::now() + command_time};
        if (!answer(waiting)) {
            continue;
        }
        if (clients_.size() >= max_clients) {
            // The one that waited longest without a word makes room, else the one that waited
            // longest.
            const auto silent = std::find_if(clients_.begin(), clients_.end(),
                                             [](const Client& c) { return c.received.empty(); });
            clients_.erase(silent != clients_.end() ? silent : clients_.begin());
        }
        try {
            watch_readable(ready_.fd(), waiting.socket.fd());
        } catch (const std::system_error&) {
            continue; // closed: the client is told nothing, as when the daemon is too busy
        }
        clients_.push_back(std::move(waiting));
    }
}

bool ControlServer::answer(Client& client) {
    const bool open = read_available(client.socket.fd(), client.received, max_command_bytes);
    // Every whole line, in order; all a client sent before closing its end counts as one too.
    for (;;) {
        std::size_t end = client.received.find('\n');
        if (end == std::string::npos && client.received.size() > max_command_bytes) {
            send_line(client.socket, too_long_reply());
            return false; // a line with no end in sight is cut off, not gathered
        }
        if (end == std::string::npos && (open || client.received.empty())) {
            return open;
        }
        if (end == std::string::npos) {
            end = client.received.size();
        }
        const std::string line = client.received.substr(0, end);
        client.received.erase(0, end + 1);
        if (line.size() > max_command_bytes) {
            send_line(client.socket, too_long_reply());
            return false;
        }
        const std::string reply = reply_to(line, daemon_);
        if (without_return(line) == watch_command) {
            watch(std::move(client.socket), reply);
            return false;
        }
        if (!send_line(client.socket, reply)) {
            return false; // it reads nothing: it is dropped rather than waited for
        }
        client.deadline = Clock::now() + command_time;
    }
}

bool ControlServer::send_line(const UnixSocket& client, const std::string& reply) {
    const std::string line = reply + "\n";
    return ::send(client.fd(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(line.size());
}

void ControlServer::watch(UnixSocket client, const std::string& reply) {
    if (!send_line(client, reply)) {
        return;
    }
    publish(); // those watching already are told what this one was, so all know the same
    if (watchers_.size() == max_watchers) {
        watchers_.erase(watchers_.begin());
    }
    watchers_.push_back(std::move(client));
    published_ = reply;
}

void ControlServer::drain_watchers() {
    std::erase_if(watchers_, [](const UnixSocket& watcher) {
        std::string ignored;
        bool open = true;
        for (int round = 0; open && round < 64 && (round == 0 || ignored.size() > 256); ++round) {
            ignored.clear();
            open = read_available(watcher.fd(), ignored, 4096);
        }
        return !open;
    });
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
    std::erase_if(watchers_,
                  [&line](const UnixSocket& watcher) { return !send_line(watcher, line); });
}

} // namespace nimbra::autotype
