// How late a key is read, from the server's time on its event beside when it was read.

#include "typing/key_clock.h"

#include <gtest/gtest.h>

namespace {

using nimbra::typing::KeyClock;
using namespace std::chrono_literals;

TEST(KeyClock, TellsKeysReadLateFromTheFreshestEventHeard) {
    KeyClock clock;
    const KeyClock::Clock::time_point start{10s};
    EXPECT_FALSE(clock.age(1000, start));
    clock.heard(1000, start); // read as it came
    // Keys typed 100 ms apart while the daemon was busy, all read at once 3 s later.
    for (const std::uint32_t typed : {1100U, 1200U, 1300U}) {
        clock.heard(typed, start + 3s);
    }
    EXPECT_EQ(clock.age(1100, start + 3s), 2900ms);
    EXPECT_EQ(clock.age(1300, start + 3s), 2700ms);
    // A key read at once after them is fresh.
    clock.heard(4000, start + 3s);
    EXPECT_EQ(clock.age(4000, start + 3s), 0ms);
}

TEST(KeyClock, FollowsTheServersClockAcrossItsWrap) {
    KeyClock clock;
    const KeyClock::Clock::time_point start{100s};
    clock.heard(0xffffff00U, start);
    EXPECT_EQ(clock.age(0x00000100U, start + 700ms), 188ms); // 0x200 ms later on the server
    clock.heard(0x00000100U, start + 400ms); // sooner than the first told: the first had waited
    EXPECT_EQ(clock.age(0x00000100U, start + 700ms), 300ms);
}

} // namespace
