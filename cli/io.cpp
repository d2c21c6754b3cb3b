#include "io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra::cli {

namespace {

constexpr std::size_t block = std::size_t{1} << 20;  // reads from pipes and terminals
constexpr std::size_t max_io = std::size_t{1} << 30; // one read() or write() at most

// Closes the descriptor it owns when it goes.
class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ > STDERR_FILENO) {
            ::close(fd_);
        }
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

[[noreturn]] void fail(const std::string& name, int error) {
    throw InputError(display_name(name) + ": " + std::strerror(error));
}

} // namespace

void Buffer::reserve_more(std::size_t extra) {
    if (room() >= extra) {
        return;
    }
    const std::size_t capacity = std::max(size_ + extra, capacity_ + capacity_ / 2);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) {
        std::memcpy(data.get(), data_.get(), size_);
    }
    data_ = std::move(data);
    capacity_ = capacity;
}

std::string display_name(const std::string& name) {
    return name == "-" ? "standard input" : name;
}

void read_input(const std::string& name, Buffer& buffer) {
    const Fd fd(name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(name, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail(name, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        fail(name, EISDIR);
    }
    // A regular file is read into room for all of it (and one byte more, to see its end).
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        buffer.reserve_more(static_cast<std::size_t>(info.st_size) + 1);
    }
    while (true) {
        if (buffer.room() == 0) {
            buffer.reserve_more(std::max(block, buffer.size() / 2));
        }
        const ssize_t got = ::read(fd.get(), buffer.tail(), std::min(buffer.room(), max_io));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(name, errno);
        }
        if (got == 0) {
            return;
        }
        buffer.commit(static_cast<std::size_t>(got));
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), std::min(bytes.size(), max_io));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace nimbra::cli
