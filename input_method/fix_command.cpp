#include "input_method/fix_command.h"

#include "control/fix_socket.h"

namespace nimbra::input_method {

namespace fix_reply = autotype::fix_reply;

std::string answer_fix_command(std::string_view command,
                               const std::function<std::optional<FixOutcome>(FixScope)>& fix) {
    const std::optional<FixScope> scope = command == "fix line"   ? std::optional(FixScope::line)
                                          : command == "fix word" ? std::optional(FixScope::word)
                                                                  : std::nullopt;
    if (!scope) {
        return "error: the commands are fix line and fix word";
    }
    const std::optional<FixOutcome> outcome = fix(*scope);
    if (!outcome) {
        return std::string(fix_reply::no_field);
    }
    switch (outcome->kind) {
    case FixOutcome::Kind::repaired:
        return std::string(fix_reply::repaired);
    case FixOutcome::Kind::undone:
        return std::string(fix_reply::undone);
    case FixOutcome::Kind::unchanged:
        return std::string(fix_reply::unchanged);
    case FixOutcome::Kind::empty:
        return std::string(fix_reply::empty);
    case FixOutcome::Kind::unsure:
        return std::string(fix_reply::unsure);
    }
    return std::string(fix_reply::no_field);
}

} // namespace nimbra::input_method
