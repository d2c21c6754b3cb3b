#include "auto/learned_options.h"

#include "report/report.h"
#include "typing/exceptions.h"

namespace nimbra::autotype {

namespace {

constexpr int exit_ok = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

} // namespace

std::optional<int> run_learned_option(const std::vector<std::string>& args) {
    if (args.empty() || (args[0] != "--learned" && args[0] != "--forget")) {
        return std::nullopt;
    }
    typing::Exceptions learned;
    if (args[0] == "--learned") {
        if (args.size() != 1) {
            return report::complain(exit_usage, "--learned takes nothing after it");
        }
        std::string list;
        for (const std::string& word : learned.words()) {
            list += word + '\n';
        }
        return report::write_all(1, list) ? exit_ok : exit_failure;
    }
    if (args.size() != 2 || args[1].empty()) {
        return report::complain(exit_usage, "--forget takes one word: nimbra-auto --forget WORD");
    }
    if (!learned.contains(args[1])) {
        return report::complain(exit_failure,
                                report::quoted(args[1]) + " is not a learned word (see --learned)");
    }
    if (!learned.forget(args[1])) {
        return report::complain(exit_failure, "cannot write the exceptions file " +
                                                  report::quoted(learned.path()));
    }
    report::say("forgot " + report::quoted(args[1]) + ": it is repaired again");
    return exit_ok;
}

} // namespace nimbra::autotype
