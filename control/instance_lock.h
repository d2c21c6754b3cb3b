#pragma once
// The lock that lets one nimbra-auto run for a user: a lock file (flock) held for the daemon's
// life and let go by the system however it ends.

#include <stdexcept>
#include <string>

namespace nimbra::autotype {

// Another nimbra-auto already runs for this user.
class AlreadyRunning : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InstanceLock {
public:
    // Takes the lock on `path` (made 0600 when missing). Throws AlreadyRunning while
    // another process holds it, std::system_error when the file cannot be opened.
    explicit InstanceLock(const std::string& path);
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    int fd_;
};

} // namespace nimbra::autotype
