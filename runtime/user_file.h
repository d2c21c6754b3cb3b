#pragma once
// A file the user keeps (learned words, excluded windows) read as far as a bounded size: a file
// of any length, even one with no line end at all, costs no more than that to read, and is never
// rewritten for it.

#include <cstddef>
#include <string>

namespace nimbra::runtime {

struct UserFile {
    std::string text; // its whole lines within the limit
    bool cut = false; // the file goes on past them: the rest is left unread
};

inline constexpr std::size_t user_file_limit = 1 << 20;

// The file at `path`; empty when there is none, or it is no regular file, or cannot be read.
UserFile read_user_file(const std::string& path, std::size_t limit = user_file_limit);

} // namespace nimbra::runtime
