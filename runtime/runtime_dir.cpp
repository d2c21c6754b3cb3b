#include "runtime/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nimbra::runtime {

bool is_private_dir(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::string make_private_dir(const std::string& path, const std::string& what_else) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "cannot make " + path);
    }
    if (!is_private_dir(path)) {
        throw std::system_error(EPERM, std::generic_category(),
                                path + " is not a folder of this user's alone" + what_else);
    }
    return path;
}

std::string private_runtime_dir(const std::string& shared) {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR");
        dir != nullptr && *dir == '/' && is_private_dir(dir)) {
        return dir;
    }
    std::string folder = shared;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    }
    return make_private_dir(folder + "/nimbra-fix-" + std::to_string(::getuid()),
                            " (and XDG_RUNTIME_DIR names none); nothing was changed");
}

} // namespace nimbra::runtime
