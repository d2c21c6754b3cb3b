#include "report.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>

namespace nimbra::report {

bool write_all(int fd, std::string_view bytes) {
    constexpr std::size_t max_write = std::size_t{1} << 30; // one write() at most
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), std::min(bytes.size(), max_write));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

void say(std::string_view program, std::string_view message) {
    std::string line;
    line.reserve(program.size() + message.size() + 3);
    line.append(program).append(": ").append(message).append("\n");
    // Nowhere to report a message that cannot be written.
    (void)write_all(STDERR_FILENO, line);
}

int complain(std::string_view program, int status, std::string_view message) {
    say(program, message);
    return status;
}

} // namespace nimbra::report
