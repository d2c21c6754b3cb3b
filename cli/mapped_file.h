#pragma once
// A regular file mapped into memory for reading, so that its bytes are read from the page cache
// where they lie instead of being copied out of it.

#include "io.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace nimbra::cli {

// The bytes of a regular input from its reading start to its size when it was mapped. The pages
// are read in order (MADV_SEQUENTIAL) and let go behind the reading (release_before), so that
// what stays resident is small whatever the file's size. A file that shrinks while it is mapped
// does not end the program with SIGBUS: the pages past its new end read as zeros, and shrank()
// tells, so that the caller reads that part again with pread(). One mapping exists at a time.
class MappedFile {
public:
    // Maps `input`; nullopt when there is nothing to map, another mapping exists, or the file
    // cannot be mapped (a file system that maps no files, no address space left).
    static std::optional<MappedFile> map(const Input& input);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // The bytes, counted from the input's reading start.
    std::string_view bytes() const noexcept { return {base_ + skip_, length_ - skip_}; }

    // The pages wholly before `offset` of bytes() leave this process's memory (they stay in the
    // page cache); they are let go a megabyte at a time.
    void release_before(std::size_t offset) noexcept;

    // Whether some page was found past the file's end, since the file shrank: from there on the
    // bytes read as zeros.
    bool shrank() const noexcept;

private:
    MappedFile(char* base, std::size_t length, std::size_t skip) noexcept
        : base_(base), length_(length), skip_(skip) {}

    char* base_ = nullptr;
    std::size_t length_ = 0;   // of the mapping, from its page-aligned start
    std::size_t skip_ = 0;     // from the mapping's start to the reading start
    std::size_t released_ = 0; // pages before this have been let go
};

} // namespace nimbra::cli
