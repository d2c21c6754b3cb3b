#include "runtime/session_bus.h"

#include <cstdlib>
#include <sys/stat.h>

namespace nimbra::runtime {

std::string session_bus_address(const Environment& environment) {
    if (const char* address = environment("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = environment("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') {
        return {};
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return {};
    }
    return "unix:path=" + socket;
}

std::string session_bus_address() {
    return session_bus_address([](const char* name) { return std::getenv(name); });
}

} // namespace nimbra::runtime
