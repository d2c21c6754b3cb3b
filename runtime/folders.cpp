#include "runtime/folders.h"

#include <sys/stat.h>

namespace nimbra::runtime {

void make_folders(const std::string& dir, mode_t mode) {
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        ::mkdir(dir.substr(0, slash).c_str(), mode);
    }
    ::mkdir(dir.c_str(), mode);
}

} // namespace nimbra::runtime
