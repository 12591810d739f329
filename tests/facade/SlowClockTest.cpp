// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ChainAccess.h"
#include "DspLib.h"
#include "DspProcess.h"
#include "FakeClock.h"
#include "Memory.h"
#include "TimeUtil.h"

namespace {

// Exposes the driver's tick state, which the host never sees.
class ProbeProcess : public DspProcess {
  public:
    using DspProcess::lastTickMs;
    using DspProcess::pollToggle;
};

constexpr std::int64_t kDayUs = 86400LL * 1000000LL;

// The start is 86400000 - 500 = 86399500 ms into the day. After 1200 ms the time of day is 700,
// and the day counter adds 86400000, so the difference stays 1200. Both day and curTime are
// static, so no day change from earlier may carry into this test.
TEST(SlowClock, MillisecondsOfTheDayAndMidnight) {
    FakeClock clock(20000LL * kDayUs + kDayUs - 500000);  // 23:59:59.500 UTC
    const std::int64_t before = TimeUtil::currentTimeMillis();
    EXPECT_EQ(before, 86399500);
    EXPECT_EQ(TimeUtil::day, 0);
    clock.advanceMs(1200);
    EXPECT_EQ(TimeUtil::currentTimeMillis() - before, 1200);
    EXPECT_EQ(TimeUtil::day, 1);
    EXPECT_EQ(TimeUtil::curTime, 700);
}

// A time of day below the previous reading is taken as a passed midnight, so a step back of 5 s
// shows up as 86395000 ms forward.
TEST(SlowClock, ClockSetBackWithinADayCountsADay) {
    FakeClock clock;
    const std::int64_t first = TimeUtil::currentTimeMillis();
    clock.advanceMs(-5000);
    EXPECT_EQ(TimeUtil::currentTimeMillis(), first - 5000 + 86400000);
}

TEST(SlowClock, TickNeedsMoreThan1000Milliseconds) {
    FakeClock clock;
    ProbeProcess process;
    std::vector<unsigned char> frame(64, 0);
    process.updateHistory();  // the first frame after load ticks at once: arms the toggle
    EXPECT_EQ(process.pollToggle, 1);
    const std::int64_t firstTick = process.lastTickMs;

    clock.advanceMs(1000);
    process.updateHistory();
    EXPECT_EQ(process.pollToggle, 1) << "exactly 1000 ms is not a tick";
    EXPECT_EQ(process.lastTickMs, firstTick);

    // The refused call left lastTickMs alone, so this one millisecond adds to the earlier 1000 and
    // the distance from the first tick is 1001.
    clock.advanceMs(1);
    process.updateHistory();
    EXPECT_EQ(process.pollToggle, 0) << "1001 ms is a tick, the second one polls";
    EXPECT_EQ(process.lastTickMs, firstTick + 1001);
}

TEST(SlowClock, HundredFramesPerSecondPollEveryTwoSeconds) {
    FakeClock clock;
    ProbeProcess process;
    std::vector<unsigned char> frame(64, 40);
    std::vector<int> pollAt;
    std::vector<int> published;
    for (int n = 1; n <= 1000; ++n) {
        process.Push(64, 1, frame.data());
        // The toggle falls from 1 to 0 only on a tick that polls, so comparing it around the call
        // finds the polling frame.
        const int toggleBefore = process.pollToggle;
        process.updateHistory();
        if (toggleBefore == 1 && process.pollToggle == 0) {
            pollAt.push_back(n);
            published.push_back(Memory::getInstance()->framesPerPoll);
        }
        clock.advanceMs(10);
    }
    // Ticks at frames 1, 102, 203, ... (every 1.01 s); polls on every second one.
    ASSERT_EQ(pollAt.size(), 5u);
    // At 10 ms a frame, 100 frames make exactly 1000 ms and miss the limit, so a tick takes 101
    // frames. The first tick arms the toggle at frame 1 and the next polls at 102; from then on
    // two ticks, 202 frames, separate the polls, the fifth being at frame 910.
    EXPECT_EQ(pollAt[0], 102);
    EXPECT_EQ(published[0], 102);
    for (size_t i = 1; i < pollAt.size(); ++i) {
        EXPECT_EQ(pollAt[i] - pollAt[i - 1], 202);
        EXPECT_EQ(published[i], 202);
    }
}

TEST(SlowClock, LongPauseGivesOneTick) {
    FakeClock clock;
    ProbeProcess process;
    process.updateHistory();
    ASSERT_EQ(process.pollToggle, 1);
    clock.advanceMs(10000);
    process.updateHistory();
    EXPECT_EQ(process.pollToggle, 0);
    // If the long pause had moved lastTickMs on by one period only, this call would tick again and
    // set the toggle back to 1.
    clock.advanceMs(10);
    process.updateHistory();
    EXPECT_EQ(process.pollToggle, 0) << "no catching up on missed ticks";
}

TEST(SlowClock, PollPublishesTheFramesCountedIncludingRejectedOnes) {
    FakeClock clock;
    DspLib* lib = DspLib::getInstance();
    Memory* memory = Memory::getInstance();
    memory->Split1 = 5;  // every frame is rejected by the splitter but still counted
    std::vector<unsigned char> frame(64, 40);
    lib->process(frame.data(), 64);  // first tick
    for (int i = 0; i < 7; ++i) lib->process(frame.data(), 64);
    clock.advanceMs(1001);
    lib->process(frame.data(), 64);  // second tick: poll
    // One frame at the first tick, seven without a tick and the polling frame itself make 9.
    EXPECT_EQ(memory->framesPerPoll, 9);
    EXPECT_EQ(chainOf(lib).GetFramesLastPeriod(), 9);
}

}  // namespace
