#pragma once
// Reading whole inputs in large blocks and writing results in one go.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbra::cli {

// A growable byte buffer that, unlike std::string, does not zero what it is about to read into.
class Buffer {
public:
    std::string_view view() const noexcept { return {data_.get(), size_}; }
    std::size_t size() const noexcept { return size_; }

    // Makes room for at least `extra` more bytes after the current content.
    void reserve_more(std::size_t extra);
    char* tail() noexcept { return data_.get() + size_; }
    std::size_t room() const noexcept { return capacity_ - size_; }
    void commit(std::size_t n) noexcept { size_ += n; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// An input that could not be read; the message names it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How messages name an input: the file name, or "standard input" for "-".
std::string display_name(const std::string& name);

// Appends all of the file `name` ("-" for standard input) to `buffer`.
void read_input(const std::string& name, Buffer& buffer);

// Writes all of `bytes` to the file descriptor; false (with errno set) on failure.
bool write_all(int fd, std::string_view bytes);

} // namespace nimbra::cli
