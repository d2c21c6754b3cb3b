#pragma once
// How long ago a key was typed, from the X server's time on its event: the server's clock is
// followed from the events heard as they came, so a key read late (the daemon was busy, the
// events waited in the socket) is known for one however many came with it.

#include <chrono>
#include <cstdint>
#include <optional>

namespace nimbra::typing {

class KeyClock {
public:
    using Clock = std::chrono::steady_clock;

    // An event stamped `server_time` (milliseconds, wrapping at 2^32) read at `read_at`: the
    // earliest reading of all tells how the two clocks stand.
    void heard(std::uint32_t server_time, Clock::time_point read_at);
    // How long before `now` the event stamped `server_time` came about; none before any event was
    // heard.
    std::optional<std::chrono::milliseconds> age(std::uint32_t server_time,
                                                 Clock::time_point now) const;

private:
    static std::uint32_t millis(Clock::time_point at);

    // Our milliseconds less the server's, at the freshest event heard.
    std::optional<std::uint32_t> offset_;
};

} // namespace nimbra::typing
