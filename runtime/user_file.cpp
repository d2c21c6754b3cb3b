#include "runtime/user_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbra::runtime {

UserFile read_user_file(const std::string& path, std::size_t limit) {
    UserFile file;
    // Without O_NONBLOCK a FIFO put at the path would hold the program at its open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return file;
    }
    char buffer[4096];
    while (file.text.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        file.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (file.text.size() > limit) {
        file.cut = true;
        // A line cut in two is no entry: only the whole lines count.
        const std::size_t last_end = file.text.rfind('\n', limit - 1);
        file.text.resize(last_end == std::string::npos ? 0 : last_end + 1);
    }
    return file;
}

} // namespace nimbra::runtime
