#pragma once
// The one way GLib and IBus call into the engine's C++: whatever the C++ throws is reported on
// the engine's standard error (ibus-daemon keeps it in its log) and ends at the boundary, and C
// gets the answer that leaves the client to do what it would do without an engine. An exception
// unwinding through GLib's frames would end the engine, and every client's typing with it.

#include <exception>
#include <string_view>

namespace nimbra::auto_ibus {

// Says what went wrong where, in one line.
void report_from_c(std::string_view entry, const std::exception* error) noexcept;

// Runs `body` and gives back what it returns, or `fallback` when it throws.
template <typename Result, typename Body>
Result from_c(std::string_view entry, Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        report_from_c(entry, &error);
    } catch (...) {
        report_from_c(entry, nullptr);
    }
    return fallback;
}

// The same for an entry that returns nothing.
template <typename Body> void from_c(std::string_view entry, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        report_from_c(entry, &error);
    } catch (...) {
        report_from_c(entry, nullptr);
    }
}

} // namespace nimbra::auto_ibus
