#pragma once
// Folders for the user's files, made on first use.

#include <string>
#include <sys/types.h>

namespace nimbra::runtime {

// Makes `dir` and each folder above it that is missing, each with `mode` (0700 for what is
// nobody else's to read). Folders already there are left as they are. A failure is not told
// here: it shows when the file inside is written.
void make_folders(const std::string& dir, mode_t mode);

} // namespace nimbra::runtime
