/*
 * Keeps the last paste of a display in one small file, so that a later run can put the original
 * text back. remember() writes a header line, five numbers (the time and four sizes in bytes) and
 * then the four texts end to end; last() reads them in that same order and gives nullopt for
 * anything that does not fit exactly. original_of() builds on last(). The two sides have to change
 * together, along with the header.
 */
#include "press/undo_memory.h"

#include "press/text.h"
#include "report/report.h"
#include "runtime/runtime_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra::press {

namespace {

// A file that starts with any other line, such as one with another number, is taken as no memory
// at all.
constexpr std::string_view header = "nimbra-fix undo 3\n";

// Wall clock time, because it is stored in the file and compared by a later process; a steady
// clock has no meaning beyond one boot.
long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The whole file, if it is a regular file of this user that no one else may read or write, and
// no larger than the memory keeps.
std::optional<std::string> read_private(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> content;
    // The checks are made on the open descriptor, so they hold for the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) == 0 && info.st_size <= static_cast<off_t>(UndoMemory::max_bytes)) {
        content.emplace();
        char buffer[65536];
        ssize_t got = 0;
        // The size is watched again here because the file may grow after fstat().
        while (content->size() <= UndoMemory::max_bytes &&
               (got = ::read(fd, buffer, sizeof buffer)) > 0) {
            content->append(buffer, static_cast<std::size_t>(got));
        }
        if (got < 0 || content->size() > UndoMemory::max_bytes) {
            content.reset();
        }
    }
    ::close(fd);
    return content;
}

// Reads "NUMBER\n" at the front of `rest` and takes it off. Eighteen digits at most, so that
// neither a number nor the sum of two overflows.
std::optional<long long> take_number(std::string_view& rest) {
    // `end` is the number of digits. Four sizes below 10^18 add up to less than 4 * 10^18, which a
    // long long holds.
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos || end == 0 || end > 18) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : rest.substr(0, end)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    rest.remove_prefix(end + 1);
    return value;
}

} // namespace

UndoMemory UndoMemory::for_display(const std::string& display) {
    return UndoMemory(runtime::private_runtime_dir() + "/nimbra-fix-undo-" +
                      file_name_part(display));
}

std::optional<UndoMemory::Paste> UndoMemory::last(std::chrono::seconds within) const {
    if (path_.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> content = read_private(path_);
    if (!content || !content->starts_with(header)) {
        return std::nullopt;
    }
    std::string_view rest(*content);
    rest.remove_prefix(header.size());
    const auto time = take_number(rest);
    const auto window_size = take_number(rest);
    const auto original_size = take_number(rest);
    const auto pasted_size = take_number(rest);
    const auto when_size = take_number(rest);
    // The sizes have to account for the rest of the file to the byte. A cut or lengthened file is
    // refused here, and the substr() calls below stay within range.
    if (!time || !window_size || !original_size || !pasted_size || !when_size ||
        rest.size() !=
            static_cast<std::size_t>(*window_size + *original_size + *pasted_size + *when_size)) {
        return std::nullopt;
    }
    const long long age = now_seconds() - *time;
    // A negative age means the clock was set back since the paste; its real age is then unknown.
    if (age < 0 || age > within.count()) {
        return std::nullopt;
    }
    Paste paste;
    paste.window = rest.substr(0, static_cast<std::size_t>(*window_size));
    rest.remove_prefix(static_cast<std::size_t>(*window_size));
    paste.original = rest.substr(0, static_cast<std::size_t>(*original_size));
    rest.remove_prefix(static_cast<std::size_t>(*original_size));
    paste.pasted = rest.substr(0, static_cast<std::size_t>(*pasted_size));
    paste.when = rest.substr(static_cast<std::size_t>(*pasted_size));
    return paste;
}

std::optional<std::string> UndoMemory::original_of(std::string_view text,
                                                   std::chrono::seconds within) const {
    std::optional<Paste> paste = last(within);
    // The comparison is byte for byte, so a pasted text that was edited since has no original.
    if (!paste || paste->pasted != text) {
        return std::nullopt;
    }
    return std::move(paste->original);
}

void UndoMemory::forget() const {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

void UndoMemory::remember(std::string_view original, std::string_view pasted,
                          std::string_view window, std::string_view when) const {
    if (path_.empty()) {
        return;
    }
    // The 256 bytes leave room for the header and the numbers, so that a file written here is
    // within the limit read_private() checks.
    if (original.size() + pasted.size() + window.size() + when.size() + 256 > max_bytes) {
        forget(); // too large to be put back: the paste before it is not either
        return;
    }
    // Written whole beside the old file and then put in its place, so a reader never sees half.
    const std::string partial = path_ + ".new";
    ::unlink(partial.c_str());
    // O_EXCL makes sure the file is newly made by this call; a leftover of an earlier run was
    // unlinked just before.
    const int fd =
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    // For window "42", original "ghbdtn", pasted "привет" and an empty time of the desktop, the
    // sizes are 2, 6, 12 and 0, and 20 bytes follow.
    const std::string head =
        std::string(header) + std::to_string(now_seconds()) + "\n" + std::to_string(window.size()) +
        "\n" + std::to_string(original.size()) + "\n" + std::to_string(pasted.size()) + "\n" +
        std::to_string(when.size()) + "\n";
    // The umask may take bits off the mode given to open(); fchmod() sets exactly 0600. The texts
    // go out in the order of their sizes in the head.
    const bool written = ::fchmod(fd, 0600) == 0 && report::write_all(fd, head) &&
                         report::write_all(fd, window) && report::write_all(fd, original) &&
                         report::write_all(fd, pasted) && report::write_all(fd, when);
    ::close(fd);
    // rename() replaces the old file in one step. If writing or renaming fails, the partial file
    // goes and the earlier paste stays in place.
    if (!written || std::rename(partial.c_str(), path_.c_str()) != 0) {
        ::unlink(partial.c_str());
    }
}

} // namespace nimbra::press
