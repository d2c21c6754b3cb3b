#pragma once
// A user's file replaced whole or not at all: the settings window and the daemons write the same
// small files, and a reader must never see half of one.

#include <string>
#include <string_view>

namespace nimbra::runtime {

// Writes `content` to a temporary file beside `path` (mode 0600), flushes it to disk and
// renames it over `path`, making the folders above it (0700) when missing. False when any step
// failed; `path` is then as it was.
bool write_atomically(const std::string& path, std::string_view content);

// The whole of the file at `path`, up to `limit` bytes; empty when it cannot be read.
std::string read_small_file(const std::string& path, std::size_t limit = 1 << 20);

} // namespace nimbra::runtime
