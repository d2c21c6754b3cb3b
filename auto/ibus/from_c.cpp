#include "auto/ibus/from_c.h"

#include "report/report.h"

#include <string>

namespace nimbra::auto_ibus {

void report_from_c(std::string_view entry, const std::exception* error) noexcept {
    try {
        report::say(std::string(entry) + ": " +
                    (error != nullptr ? error->what() : "an unknown error") +
                    "; left to the program as without an engine");
    } catch (...) {
        // Out of memory for the message itself: nothing more to say.
    }
}

} // namespace nimbra::auto_ibus
