#include "auto/privacy/terminal_prompt.h"

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace nimbra::autotype {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

bool parse_pid(std::string_view text, pid_t& pid) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return error == std::errc() && end == text.data() + text.size() && pid > 0;
}

// The names in a directory that are numbers (pids, task ids).
std::vector<pid_t> numbered_entries(const std::string& path) {
    std::vector<pid_t> numbers;
    const DirPtr dir(::opendir(path.c_str()));
    if (!dir) {
        return numbers;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        pid_t number = 0;
        if (parse_pid(entry->d_name, number)) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

// The parent in /proc/PID/stat: "pid (comm) state ppid ...", comm holding any byte.
pid_t parent_of(const std::string& stat_path) {
    std::ifstream file(stat_path);
    std::string line;
    std::getline(file, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::string_view rest = std::string_view(line).substr(close + 1);
    // " S 1234 ..."
    if (rest.size() < 4) {
        return 0;
    }
    rest.remove_prefix(3);
    rest = rest.substr(0, rest.find(' '));
    pid_t parent = 0;
    return parse_pid(rest, parent) ? parent : 0;
}

} // namespace

bool TerminalPrompt::hidden_input(std::uint32_t terminal, Clock::time_point now) {
    if (terminal == 0) {
        return false;
    }
    for (const pid_t child : children_of(static_cast<pid_t>(terminal), now)) {
        if (reads_hidden(child)) {
            return true;
        }
    }
    return false;
}

const std::vector<pid_t>& TerminalPrompt::children_of(pid_t terminal, Clock::time_point now) {
    if (terminal != cached_for_ || now - cached_at_ >= children_kept || now < cached_at_) {
        children_ = read_children(terminal);
        cached_for_ = terminal;
        cached_at_ = now;
    }
    return children_;
}

std::vector<pid_t> TerminalPrompt::read_children(pid_t parent) const {
    // Each thread's "children" file, where the kernel keeps them; else every process's parent.
    const std::string tasks = proc_ + "/" + std::to_string(parent) + "/task";
    std::vector<pid_t> children;
    bool listed = false;
    for (const pid_t task : numbered_entries(tasks)) {
        std::ifstream file(tasks + "/" + std::to_string(task) + "/children");
        if (!file) {
            continue;
        }
        listed = true;
        for (pid_t child = 0; file >> child;) {
            children.push_back(child);
        }
    }
    if (listed) {
        return children;
    }
    for (const pid_t process : numbered_entries(proc_)) {
        if (parent_of(proc_ + "/" + std::to_string(process) + "/stat") == parent) {
            children.push_back(process);
        }
    }
    return children;
}

bool TerminalPrompt::reads_hidden(pid_t process) const {
    const std::string base = proc_ + "/" + std::to_string(process);
    struct stat owner {};
    if (::stat(base.c_str(), &owner) != 0 || owner.st_uid != ::getuid()) {
        return false;
    }
    // A terminal alone is opened: opening a pipe could wake a writer that waits for a reader.
    const std::string input = base + "/fd/0";
    struct stat kind {};
    if (::stat(input.c_str(), &kind) != 0 || !S_ISCHR(kind.st_mode)) {
        return false;
    }
    const int fd = ::open(input.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios mode{};
    const bool hidden =
        ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ECHO) == 0 && (mode.c_lflag & ICANON) != 0;
    ::close(fd);
    return hidden;
}

} // namespace nimbra::autotype
