#pragma once
// Knowing that a file has not changed since some moment, from the kernel: a read lease.

#include "cli/io.h"

#include <optional>

namespace nimbra::cli {

// A read lease (fcntl F_SETLEASE) on a regular input. While it is held nobody can change the
// file: whoever opens it for writing or truncates it waits until the lease is let go, and the
// kernel tells this process first, which lets it go at once. So whatever is read while held()
// is still true was in the file when the lease was taken. It is taken only where that holds:
// nobody has the file open for writing, and it lies on a local file system, which nothing
// writes to behind the kernel's back. One lease exists at a time.
class ReadLease {
public:
    // The lease on `input`; nullopt where it cannot be had (not the owner of the file, a writer,
    // a file system that is not local, another lease of this process).
    static std::optional<ReadLease> take(const Input& input);

    ReadLease(ReadLease&& other) noexcept;
    ReadLease& operator=(ReadLease&&) = delete;
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;
    ~ReadLease();

    // False once someone has asked to write to the file, or to truncate it.
    bool held() const noexcept;

private:
    explicit ReadLease(int fd) noexcept : fd_(fd) {}

    int fd_ = -1;
};

} // namespace nimbra::cli
