#pragma once
// A Unix stream socket's descriptor, closed with its owner; the few calls the control socket's
// two sides make on it, never blocking.

#include <optional>
#include <string>
#include <sys/types.h>

namespace nimbra::autotype {

class UnixSocket {
public:
    UnixSocket() = default;
    explicit UnixSocket(int fd) : fd_(fd) {}
    UnixSocket(UnixSocket&& other) noexcept;
    UnixSocket& operator=(UnixSocket&& other) noexcept;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;
    ~UnixSocket();

    // Connected to the socket at `path`; not valid() when nothing listens there (or the path is
    // too long, or its queue is full).
    static UnixSocket connect_to(const std::string& path);
    // Bound at `path` with mode 0600 and listening; throws std::system_error.
    static UnixSocket listen_at(const std::string& path);
    // The next connection waiting, or none.
    UnixSocket accept_next() const;
    // The user id of the process at the other end.
    std::optional<uid_t> peer_uid() const;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace nimbra::autotype
