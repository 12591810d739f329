// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdint>

#include "FrameClock.h"
#include "TimeUtil.h"

namespace {

using wren::sim::FrameClock;

constexpr std::int64_t kDayUs = 86400LL * 1000000LL;
// A whole number of days plus 12 hours, so the time of day is exactly 43,200,000 ms.
constexpr std::int64_t kNoonUs = 20000LL * kDayUs + 12LL * 3600 * 1000000;  // 12:00 UTC

// Reads the time of day in UTC without going through TimeUtil, as an independent reference for the
// restored clock.
std::int64_t systemMsOfDay() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return (static_cast<std::int64_t>(now.tv_sec) % 86400) * 1000 + now.tv_usec / 1000;
}

TEST(FrameClock, TheSlowClockReadsWhatTheOwnerSets) {
    FrameClock clock(kNoonUs + 250000);
    EXPECT_EQ(clock.us(), kNoonUs + 250000);
    EXPECT_EQ(TimeUtil::currentTimeMillis(), 43200250);
    // 250 ms plus 1.5 ms is 251.5 ms, read as 251.
    clock.advanceUs(1500);  // part milliseconds are cut, not rounded
    EXPECT_EQ(clock.us(), kNoonUs + 251500);
    EXPECT_EQ(TimeUtil::currentTimeMillis(), 43200251);
    clock.setUs(kNoonUs + 3600LL * 1000000);
    EXPECT_EQ(TimeUtil::currentTimeMillis(), 43200000 + 3600000);
}

TEST(FrameClock, DestructionRestoresTheSystemClock) {
    { FrameClock clock(kNoonUs); }
    const std::int64_t before = systemMsOfDay();
    // The call is made for its effect on curTime, which must then lie between the two system
    // readings. The bracket fails if the time of day drops to 0 at midnight, hence the skip.
    TimeUtil::currentTimeMillis();
    const std::int64_t after = systemMsOfDay();
    if (after < before) GTEST_SKIP() << "read across midnight";
    EXPECT_GE(TimeUtil::curTime, before);
    EXPECT_LE(TimeUtil::curTime, after);
}

TEST(FrameClock, ALaterClockTakesOver) {
    { FrameClock first(kNoonUs); }
    FrameClock second(kNoonUs + 7000);
    EXPECT_EQ(TimeUtil::currentTimeMillis(), 43200007);
}

}  // namespace
