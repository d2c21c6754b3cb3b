#include "press/engine_fix.h"

#include "control/control_client.h"
#include "control/socket_path.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

namespace nimbra::press {

EngineFix fixed_by_engine(const Options& options) {
    using namespace std::chrono_literals;
    if (options.command != Command::layout || options.whole || options.scope == Scope::clipboard) {
        return EngineFix::not_served;
    }
    std::optional<std::string> reply;
    try {
        reply = autotype::ask(autotype::engine_socket_path(),
                              options.scope == Scope::word ? "fix word" : "fix line", 500ms);
    } catch (const std::system_error&) { // no private run-time folder: no engine's socket either
        return EngineFix::not_served;
    }
    if (reply == "repaired") {
        return EngineFix::repaired;
    }
    if (reply == "undone") {
        return EngineFix::undone;
    }
    if (reply == "unchanged") {
        return EngineFix::unchanged;
    }
    if (reply == "empty") {
        return EngineFix::empty;
    }
    if (reply == "unsure") {
        return EngineFix::unsure;
    }
    return EngineFix::not_served;
}

} // namespace nimbra::press
