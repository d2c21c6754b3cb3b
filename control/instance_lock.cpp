#include "control/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::autotype {

InstanceLock::InstanceLock(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        if (error == EWOULDBLOCK) {
            throw AlreadyRunning("nimbra-auto already runs for this user");
        }
        throw std::system_error(error, std::generic_category(), "cannot lock " + path);
    }
}

InstanceLock::~InstanceLock() {
    ::close(fd_);
}

} // namespace nimbra::autotype
