#include "press/run_lock.h"

#include "press/text.h"
#include "runtime/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::press {

std::string RunLock::path(const std::string& display) {
    return runtime::private_runtime_dir() + "/nimbra-fix-" + file_name_part(display) + ".lock";
}

std::optional<RunLock> RunLock::take(const std::string& display) {
    const std::string file = path(display);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + file);
    }
    // In a directory others may write to (/tmp), a file someone else made could be held by them.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid()) {
        ::close(fd);
        throw std::system_error(EPERM, std::generic_category(), file + " is not this user's own");
    }
    // A record lock, not flock(): it belongs to this process alone, so the child that goes on
    // serving the clipboard does not hold it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EACCES || error == EAGAIN) {
            return std::nullopt;
        }
        throw std::system_error(error, std::generic_category(), "cannot lock " + file);
    }
    return RunLock(fd);
}

RunLock::~RunLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace nimbra::press
