#pragma once
// Reading inputs as checked UTF-8 in pieces, and writing results.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbra::cli {

class ReadLease;

// An input that could not be read; the message names it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How messages name an input: the file name (its control characters escaped, see
// report::printable), or "standard input" for "-".
std::string display_name(const std::string& name);

// A file descriptor, closed when it goes if it was opened here (whatever its number);
// standard input is only borrowed.
class Fd {
public:
    Fd() noexcept = default;
    static Fd owned(int fd) noexcept { return Fd(fd, true); }
    static Fd borrowed(int fd) noexcept { return Fd(fd, false); }
    Fd(Fd&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const noexcept { return fd_; }

private:
    Fd(int fd, bool owned) noexcept : fd_(fd), owned_(owned) {}

    int fd_ = -1;
    bool owned_ = false;
};

// One named input, opened. A regular file (named, or standard input redirected from one) can be
// read through once to check it and then read for real; anything else (a pipe, a terminal) is a
// stream, read once as it comes.
struct Input {
    std::string name;
    Fd fd;
    bool regular = false;
    std::uint64_t start = 0; // where reading starts in a regular file
};

// Opens `name` ("-" for standard input). Throws InputError.
Input open_input(const std::string& name);

// Makes a regular file's reading start at its end, so it reads as empty.
void skip_to_end(Input& input);

// Reads an input in pieces into a buffer of `capacity` bytes and hands out the well-formed UTF-8
// it holds, in whole characters; the first byte that does not form a character ends the input
// there. A regular file is read with pread() from its start offset, so it can be read twice and
// its file offset stays where it was; a stream is read with read().
class Utf8Reader {
public:
    static constexpr std::size_t default_capacity = std::size_t{128} << 10;

    explicit Utf8Reader(const Input& input, std::size_t capacity = default_capacity);

    // The file was checked whole under `lease` (which must outlive the reader): what is read
    // while the lease is held is as the check found it, and is not checked again.
    void checked_under(const ReadLease& lease) noexcept { checked_under_ = &lease; }

    // Reads once more (one read() call); false when the input has ended, at its
    // end or at a bad byte. Throws InputError when reading fails.
    bool fill();

    // Checked text that has not been taken yet; it ends between two characters.
    std::string_view text() const noexcept { return {buffer_.get() + begin_, checked_ - begin_}; }
    void take(std::size_t n) noexcept { begin_ += n; }

    // The text not taken fills the buffer: fill() can read nothing more until some is taken.
    bool full() const noexcept { return begin_ == 0 && end_ == capacity_; }

    // Offset of the first byte that does not form a character, counted from 0 at the start of
    // reading, once fill() has met it.
    std::optional<std::uint64_t> bad_byte() const noexcept { return bad_; }

    // Bytes taken so far.
    std::uint64_t taken() const noexcept { return offset_ + begin_; }

private:
    // Checks the bytes after checked_; false at a bad byte, or at the end with no text left.
    bool check(bool at_end);

    const Input& input_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;   // text before this has been taken
    std::size_t checked_ = 0; // well-formed up to here; after it, the start of a cut character
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0; // input offset of buffer_[0], from the start of reading
    std::optional<std::uint64_t> bad_;
    bool ended_ = false;
    const ReadLease* checked_under_ = nullptr;
};

} // namespace nimbra::cli
