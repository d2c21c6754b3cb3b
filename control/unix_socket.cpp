#include "control/unix_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace nimbra::autotype {

namespace {

constexpr int socket_flags = SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC;

std::optional<sockaddr_un> address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

UnixSocket::UnixSocket(UnixSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UnixSocket& UnixSocket::operator=(UnixSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UnixSocket::~UnixSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

UnixSocket UnixSocket::connect_to(const std::string& path) {
    const std::optional<sockaddr_un> address = address_of(path);
    if (!address) {
        return {};
    }
    UnixSocket connection(::socket(AF_UNIX, socket_flags, 0));
    if (!connection.valid() ||
        ::connect(connection.fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0) {
        return {};
    }
    return connection;
}

UnixSocket UnixSocket::listen_at(const std::string& path) {
    const std::optional<sockaddr_un> address = address_of(path);
    if (!address) {
        errno = ENAMETOOLONG;
        fail("cannot listen at " + path);
    }
    UnixSocket listening(::socket(AF_UNIX, socket_flags, 0));
    if (!listening.valid()) {
        fail("cannot make a socket");
    }
    // Made 0600 from the start: no other user can connect between bind and chmod.
    const mode_t mask = ::umask(0177);
    const int bound =
        ::bind(listening.fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    const int error = errno;
    ::umask(mask);
    if (bound != 0) {
        errno = error;
        fail("cannot listen at " + path);
    }
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(listening.fd_, 16) != 0) {
        fail("cannot listen at " + path);
    }
    return listening;
}

UnixSocket UnixSocket::accept_next() const {
    return UnixSocket(::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

std::optional<uid_t> UnixSocket::peer_uid() const {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

} // namespace nimbra::autotype
