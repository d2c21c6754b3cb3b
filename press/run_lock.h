#pragma once
// One nimbra-fix at a time on a display: a quick double press of the shortcut starts two runs,
// and two runs borrowing the same clipboard lose it between them.

#include <optional>
#include <string>

namespace nimbra::press {

class RunLock {
public:
    // Takes the lock of `display`; nullopt when another run holds it. The lock file lives in
    // this user's private folder (private_runtime_dir()). Throws std::system_error when the file
    // cannot be opened. A forked child does not hold the lock.
    static std::optional<RunLock> take(const std::string& display);

    RunLock(RunLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RunLock& operator=(RunLock&&) = delete;
    RunLock(const RunLock&) = delete;
    ~RunLock();

    // The file that locks `display`.
    static std::string path(const std::string& display);

private:
    explicit RunLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace nimbra::press
