/*
 * Picks a directory for run-time files and accepts it only after checking its type, owner and
 * mode.
 */
#include "runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::fix {

bool is_private_dir(const std::string& path) {
    struct stat info {};
    // lstat() does not follow a link, so a link fails the directory test. Mode 0700 passes; 0750
    // leaves 050 under the mask and fails.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::string private_runtime_dir(const std::string& shared) {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR");
        dir != nullptr && *dir == '/' && is_private_dir(dir)) {
        return dir;
    }
    const std::string own = shared + "/nimbra-fix-" + std::to_string(::getuid());
    // An existing folder is no error here, since the check below decides whether it will do.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "cannot make " + own);
    }
    if (!is_private_dir(own)) {
        throw std::system_error(EPERM, std::generic_category(),
                                own + " is not a folder of this user's alone (and " +
                                    "XDG_RUNTIME_DIR names none); nothing was changed");
    }
    return own;
}

} // namespace nimbra::fix
