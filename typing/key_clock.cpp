#include "typing/key_clock.h"

namespace nimbra::typing {

std::uint32_t KeyClock::millis(Clock::time_point at) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

void KeyClock::heard(std::uint32_t server_time, Clock::time_point read_at) {
    const std::uint32_t offset = millis(read_at) - server_time;
    // The smallest offset is the event that waited least; the clocks wrap, so compare the
    // difference as signed.
    if (!offset_ || static_cast<std::int32_t>(offset - *offset_) < 0) {
        offset_ = offset;
    }
}

std::optional<std::chrono::milliseconds> KeyClock::age(std::uint32_t server_time,
                                                       Clock::time_point now) const {
    if (!offset_) {
        return std::nullopt;
    }
    const auto age = static_cast<std::int32_t>(millis(now) - *offset_ - server_time);
    return std::chrono::milliseconds(age < 0 ? 0 : age);
}

} // namespace nimbra::typing
