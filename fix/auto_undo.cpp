#include "fix/auto_undo.h"

#include "control/control_client.h"
#include "control/control_protocol.h"
#include "control/socket_path.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

namespace nimbra::fix {

bool auto_repair_undone() {
    using namespace std::chrono_literals;
    try {
        // "undone", or "undone; " and why the word is not learned: put back all the same.
        const std::optional<std::string> answer =
            autotype::ask(autotype::control_socket_path(), "undo", 500ms);
        return answer && answer->starts_with(autotype::reply::undone);
    } catch (const std::system_error&) { // no private run-time folder: no daemon either
        return false;
    }
}

} // namespace nimbra::fix
