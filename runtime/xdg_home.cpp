#include "runtime/xdg_home.h"

#include <cstdlib>

namespace nimbra::runtime {

namespace {

const char* full_path(const char* value) {
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

const char* process_environment(const char* name) {
    return std::getenv(name);
}

} // namespace

std::optional<std::string> find_xdg_home(const XdgHome& which, const Environment& environment) {
    if (const char* dir = full_path(environment(which.variable))) {
        return std::string(dir);
    }
    if (const char* home = full_path(environment("HOME"))) {
        std::string dir = home;
        if (dir.back() != '/') {
            dir += '/';
        }
        return dir + which.under_home;
    }
    return std::nullopt;
}

std::optional<std::string> find_xdg_home(const XdgHome& which) {
    return find_xdg_home(which, process_environment);
}

std::string xdg_home(const XdgHome& which, const Environment& environment) {
    if (std::optional<std::string> dir = find_xdg_home(which, environment)) {
        return std::move(*dir);
    }
    throw NoHomeError(std::string("neither ") + which.variable +
                      " nor HOME names a folder (a full path)");
}

std::string xdg_home(const XdgHome& which) {
    return xdg_home(which, process_environment);
}

} // namespace nimbra::runtime
