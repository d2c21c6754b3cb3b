#include "press/auto_undo.h"

#include "control/control_client.h"
#include "control/control_protocol.h"
#include "control/socket_path.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

namespace nimbra::press {

bool auto_repair_undone(const std::string& display) {
    using namespace std::chrono_literals;
    try {
        const std::string socket = autotype::control_socket_path();
        const std::optional<std::string> state = autotype::ask(socket, "state", 500ms);
        if (!state) {
            return false;
        }
        // A daemon too old to tell its display is asked all the same.
        const std::optional<autotype::Status> status = autotype::parse_state_line(*state);
        if (status && !status->display.empty() && status->display != display) {
            return false;
        }
        // "undone", or "undone; " and why the word is not learned: put back all the same.
        const std::optional<std::string> answer = autotype::ask(socket, "undo", 500ms);
        return answer && answer->starts_with(autotype::reply::undone);
    } catch (const std::system_error&) { // no private run-time folder: no daemon either
        return false;
    }
}

} // namespace nimbra::press
