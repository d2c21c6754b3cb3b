#include "typing/exceptions.h"

#include "runtime/atomic_file.h"
#include "runtime/folders.h"
#include "runtime/user_file.h"
#include "runtime/xdg_home.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra::typing {

namespace {

// Makes the folders above `file` that are missing, each 0700: what the user typed is nobody
// else's to read.
void make_folders_above(const std::string& file) {
    if (const std::size_t slash = file.rfind('/'); slash != std::string::npos && slash > 0) {
        runtime::make_folders(file.substr(0, slash), 0700);
    }
}

} // namespace

std::string Exceptions::default_path() {
    // Without a folder for data the words are learned for this run only.
    if (const std::optional<std::string> data = runtime::find_xdg_home(runtime::data_home)) {
        return *data + "/nimbra/exceptions";
    }
    return {};
}

Exceptions::Exceptions(std::string path) : path_(std::move(path)) {
    load();
}

Exceptions::Stamp Exceptions::stamp_of(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {status.st_size, status.st_mtim};
}

void Exceptions::reload_if_changed() {
    if (!path_.empty() && !(stamp_of(path_) == read_)) {
        load();
    }
}

void Exceptions::load() {
    words_.clear();
    read_ = stamp_of(path_);
    if (path_.empty()) {
        return;
    }
    const runtime::UserFile file = runtime::read_user_file(path_);
    cut_ = file.cut;
    for (std::size_t start = 0; start < file.text.size();) {
        const std::size_t end = std::min(file.text.find('\n', start), file.text.size());
        std::string_view line(file.text.data() + start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            words_.emplace(line);
        }
        start = end + 1;
    }
}

bool Exceptions::writable() const {
    if (path_.empty()) {
        return false;
    }
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == ENOENT; // made, with its folders, by the first word
}

bool Exceptions::contains(std::string_view word) const {
    return words_.contains(std::string(word));
}

bool Exceptions::add(std::string_view word) {
    if (word.empty() || word.find('\n') != std::string_view::npos) {
        return false;
    }
    if (!words_.insert(std::string(word)).second) {
        return true;
    }
    if (path_.empty()) {
        return false;
    }
    make_folders_above(path_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const std::string line = std::string(word) + '\n';
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = ::close(fd) == 0;
    read_ = stamp_of(path_);
    return closed && written;
}

std::vector<std::string> Exceptions::words() const {
    std::vector<std::string> sorted(words_.begin(), words_.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool Exceptions::forget(std::string_view word) {
    words_.erase(std::string(word));
    if (path_.empty()) {
        return false;
    }
    const std::string old = runtime::read_small_file(path_, std::string::npos);
    std::string kept;
    bool found = false;
    for (std::size_t start = 0; start < old.size();) {
        const std::size_t end = std::min(old.find('\n', start), old.size());
        std::string_view line(old.data() + start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line == word) {
            found = true;
        } else {
            kept.append(old, start, end - start).append("\n");
        }
        start = end + 1;
    }
    return !found || runtime::write_atomically(path_, kept);
}

} // namespace nimbra::typing
