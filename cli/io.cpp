#include "cli/io.h"

#include "cli/read_lease.h"
#include "conversion/utf8.h"
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nimbra::cli {

namespace {

constexpr std::size_t max_read = std::size_t{1} << 30; // one read() at most

[[noreturn]] void fail(const std::string& name, int error) {
    throw InputError(display_name(name) + ": " + std::strerror(error));
}

// Whether the `available` bytes at `p` (fewer than a character needs) are the start of a
// well-formed character that the next bytes may complete.
bool could_continue(const unsigned char* p, std::size_t available) noexcept {
    if (available == 0 || available >= 4) {
        return false;
    }
    // The bytes with continuations made up after them: fine if the lead byte wants more.
    unsigned char probe[4] = {p[0], 0x80, 0x80, 0x80};
    if (p[0] == 0xE0U) {
        probe[1] = 0xA0U;
    } else if (p[0] == 0xF0U) {
        probe[1] = 0x90U;
    }
    std::copy(p, p + available, probe);
    const std::size_t length = utf8::sequence_length(probe, 4);
    return length > available;
}

// Opens a named file. When the program was started with standard input, output or error closed,
// open() hands out that number; the file is moved above them, so that "-", the output and the
// messages still find the descriptor closed instead of reading or writing this file.
Fd open_file(const std::string& name) {
    Fd file = Fd::owned(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        fail(name, errno);
    }
    if (file.get() <= STDERR_FILENO) {
        const int moved = ::fcntl(file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0) {
            fail(name, errno);
        }
        file = Fd::owned(moved);
    }
    return file;
}

} // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Fd gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
        owned_ = other.owned_;
    }
    return *this;
}

Fd::~Fd() {
    if (owned_ && fd_ >= 0) {
        ::close(fd_);
    }
}

std::string display_name(const std::string& name) {
    return name == "-" ? "standard input" : report::printable(name);
}

Input open_input(const std::string& name) {
    Input input;
    input.name = name;
    input.fd = name == "-" ? Fd::borrowed(STDIN_FILENO) : open_file(name);
    struct stat info {};
    if (::fstat(input.fd.get(), &info) != 0) {
        fail(name, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        fail(name, EISDIR);
    }
    if (S_ISREG(info.st_mode)) {
        const off_t at = ::lseek(input.fd.get(), 0, SEEK_CUR);
        input.regular = at >= 0;
        input.start = at >= 0 ? static_cast<std::uint64_t>(at) : 0;
    }
    return input;
}

void skip_to_end(Input& input) {
    struct stat info {};
    if (input.regular && ::fstat(input.fd.get(), &info) == 0) {
        input.start = std::max(input.start, static_cast<std::uint64_t>(info.st_size));
    }
}

Utf8Reader::Utf8Reader(const Input& input, std::size_t capacity)
    : input_(input), capacity_(std::max<std::size_t>(capacity, 4)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

// The buffer keeps the text not taken (and a cut character) and reads after it.
bool Utf8Reader::fill() {
    if (ended_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        checked_ -= begin_;
        end_ -= begin_;
        offset_ += begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        return true;
    }
    ssize_t got = 0;
    do {
        const std::size_t want = std::min(capacity_ - end_, max_read);
        got = input_.regular ? ::pread(input_.fd.get(), buffer_.get() + end_, want,
                                       static_cast<off_t>(input_.start + offset_ + end_))
                             : ::read(input_.fd.get(), buffer_.get() + end_, want);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard input left non-blocking by whoever opened it: wait until it has more.
            pollfd ready{input_.fd.get(), POLLIN, 0};
            ::poll(&ready, 1, -1);
            errno = EINTR;
        }
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        fail(input_.name, errno);
    }
    end_ += static_cast<std::size_t>(got);
    return check(got == 0);
}

bool Utf8Reader::check(bool at_end) {
    const std::string_view fresh(buffer_.get() + checked_, end_ - checked_);
    // Asked once the bytes are in: the lease vouches for what was read while it still held.
    if (checked_under_ != nullptr && checked_under_->held()) {
        checked_ += at_end ? fresh.size() : utf8::whole_prefix(fresh);
        ended_ = at_end;
        return !(at_end && text().empty());
    }
    const std::size_t bad = utf8::find_invalid(fresh);
    if (bad == utf8::npos) {
        checked_ = end_;
        if (at_end) {
            ended_ = true;
            return !text().empty();
        }
        return true;
    }
    checked_ += bad;
    if (!at_end && could_continue(reinterpret_cast<const unsigned char*>(buffer_.get() + checked_),
                                  end_ - checked_)) {
        return true;
    }
    ended_ = true;
    bad_ = offset_ + checked_;
    return !text().empty();
}

} // namespace nimbra::cli
