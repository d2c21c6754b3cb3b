#include "control/socket_path.h"

#include "runtime/runtime_dir.h"

namespace nimbra::autotype {

namespace {

std::string folder_path() {
    return runtime::private_runtime_dir() + "/nimbra";
}

} // namespace

std::string control_socket_path() {
    return folder_path() + "/auto.socket";
}

std::string control_socket_path_made() {
    runtime::make_private_dir(folder_path(), "; nimbra-auto does not start");
    return control_socket_path();
}

std::string engine_socket_path() {
    return folder_path() + "/ibus.socket";
}

std::string engine_socket_path_made() {
    runtime::make_private_dir(folder_path(),
                              "; the fix key of nimbra-fix does not reach the engine");
    return engine_socket_path();
}

} // namespace nimbra::autotype
