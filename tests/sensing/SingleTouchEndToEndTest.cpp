// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// One finger through the whole chain: frames built from line signals, handed
// to DspLib::process at 100 frames per second on the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DspLib.h"
#include "FrameFeeder.h"
#include "Memory.h"

using wren::sim::Bump;
using wren::sim::LineSignal;

namespace {

// A firm finger: 30 counts over the baseline, three samples wide; with the
// default sensitivity its filtered peak lies well above Threshold 10.
constexpr double kFirm = 30.0;
constexpr double kWidth = 3.0;
constexpr int kSettleFrames = 500;  // two slow polls build the baselines; 5 s

LineSignal finger(double pos, double height = kFirm) {
    LineSignal line;
    line.bumps.push_back(Bump{pos, height, kWidth});
    return line;
}

class SingleTouchEndToEnd : public ::testing::Test {
  protected:
    // Blank frames while the baselines settle: nothing may be reported.
    void settle() {
        for (const dspOutData& out : feeder.run(kSettleFrames, blank, blank)) {
            ASSERT_EQ(out.touchCount, 0);
            ASSERT_EQ(out.state1, 0);
        }
        ASSERT_GT(Memory::getInstance()->framesPerPoll, 190);
    }
    // The steady output of a finger held at (a, b) for n frames.
    dspOutData hold(double a, double b, int n = 50, double height = kFirm) {
        const std::vector<dspOutData> outs = feeder.run(n, finger(a, height), finger(b, height));
        return outs.back();
    }
    void setThreshold(int threshold) {
        dspConfig config{};
        feeder.lib().getConfig(&config);
        config.Threshold = static_cast<signed char>(threshold);
        feeder.lib().setConfig(config);
    }

    FrameFeeder feeder;
    LineSignal blank;
};

}  // namespace

TEST_F(SingleTouchEndToEnd, SteadyTouchDragAndLift) {
    settle();

    // Steady: reported as a press with one touch at the finger's position.
    const std::vector<dspOutData> steady = feeder.run(50, finger(0.3), finger(0.6));
    double worst = 0.0;
    for (std::size_t i = 10; i < steady.size(); ++i) {
        const dspOutData& out = steady[i];
        ASSERT_EQ(out.state1, 2) << "frame " << i;
        ASSERT_EQ(out.touchCount, 1);
        EXPECT_NEAR(out.x1, 0.3, 0.01);
        EXPECT_NEAR(out.y1, 0.6, 0.01);
        worst = std::max({worst, std::fabs(out.x1 - 0.3), std::fabs(out.y1 - 0.6)});
        EXPECT_EQ(out.state2, 0);
        EXPECT_EQ(out.touchCount, 1);
    }
    RecordProperty("steady_worst_error_x1000", static_cast<int>(std::lround(worst * 1000)));

    // Drag along line A from 0.3 to 0.7 in two seconds; the output follows.
    const int dragFrames = 200;
    auto along = [&](int i) { return 0.3 + 0.4 * (i + 1) / dragFrames; };
    const std::vector<dspOutData> drag =
        feeder.run(dragFrames, blank, finger(0.6),
                   [&](int i, LineSignal& a, LineSignal&) { a = finger(along(i)); });
    double worstLag = 0.0;
    float previousX = drag.front().x1;
    for (int i = 0; i < dragFrames; ++i) {
        const dspOutData& out = drag[i];
        EXPECT_EQ(out.state1, 2) << "frame " << i;
        EXPECT_GE(out.x1, previousX - 0.002f) << "frame " << i;
        EXPECT_NEAR(out.y1, 0.6, 0.01);
        worstLag = std::max(worstLag, std::fabs(along(i) - out.x1));
        previousX = out.x1;
    }
    EXPECT_LT(worstLag, 0.05);
    RecordProperty("drag_worst_lag_x1000", static_cast<int>(std::lround(worstLag * 1000)));
    const dspOutData settled = hold(0.7, 0.6, 20);
    EXPECT_EQ(settled.state1, 2);
    EXPECT_NEAR(settled.x1, 0.7, 0.01);

    // Lift: state 0 within a few frames, and it stays there.
    const std::vector<dspOutData> lift = feeder.run(100, blank, blank);
    int lastTouch = -1;
    for (int i = 0; i < static_cast<int>(lift.size()); ++i) {
        if (lift[i].state1 != 0 || lift[i].touchCount != 0) lastTouch = i;
    }
    EXPECT_LE(lastTouch, 3);
    EXPECT_EQ(lift.back().state1, 0);
    EXPECT_EQ(lift.back().touchCount, 0);
    RecordProperty("lift_frames_to_state0", lastTouch + 1);
}

TEST_F(SingleTouchEndToEnd, RaisedThresholdDropsTheTouchAtTheNextPoll) {
    settle();
    ASSERT_EQ(hold(0.3, 0.6).state1, 2);
    setThreshold(60);

    std::vector<dspOutData> untilPoll;
    ASSERT_TRUE(feeder.runUntilPoll(finger(0.3), finger(0.6), &untilPoll));
    // Until the poll the old threshold holds.
    for (std::size_t i = 0; i + 1 < untilPoll.size(); ++i)
        ASSERT_EQ(untilPoll[i].state1, 2) << "frame " << i;
    const std::vector<dspOutData> after = feeder.run(10, finger(0.3), finger(0.6));
    EXPECT_EQ(after.back().state1, 0);
    EXPECT_EQ(after.back().touchCount, 0);
}

TEST_F(SingleTouchEndToEnd, LoweredThresholdFindsAWeakTouchAtTheNextPoll) {
    settle();
    constexpr double kWeak = 10.0;
    ASSERT_EQ(hold(0.3, 0.6, 50, kWeak).state1, 0);
    setThreshold(4);

    std::vector<dspOutData> untilPoll;
    ASSERT_TRUE(feeder.runUntilPoll(finger(0.3, kWeak), finger(0.6, kWeak), &untilPoll));
    for (std::size_t i = 0; i + 1 < untilPoll.size(); ++i)
        ASSERT_EQ(untilPoll[i].state1, 0) << "frame " << i;
    const dspOutData after = hold(0.3, 0.6, 10, kWeak);
    EXPECT_EQ(after.state1, 2);
    EXPECT_NEAR(after.x1, 0.3, 0.01);
    EXPECT_NEAR(after.y1, 0.6, 0.01);
}

TEST_F(SingleTouchEndToEnd, EdgeStretchTakesEffectAtTheNextPoll) {
    settle();
    const dspOutData before = hold(0.04, 0.5);
    ASSERT_EQ(before.state1, 2);
    ASSERT_NEAR(before.x1, 0.04, 0.01);

    dspConfig config{};
    feeder.lib().getConfig(&config);
    config.edgeStretchLeft = 40;  // gain 1.4 inside 0.06 of the left edge
    feeder.lib().setConfig(config);

    std::vector<dspOutData> untilPoll;
    ASSERT_TRUE(feeder.runUntilPoll(finger(0.04), finger(0.5), &untilPoll));
    for (std::size_t i = 0; i + 1 < untilPoll.size(); ++i)
        ASSERT_FLOAT_EQ(untilPoll[i].x1, before.x1);
    const dspOutData after = hold(0.04, 0.5, 10);
    EXPECT_EQ(after.state1, 2);
    EXPECT_NEAR(after.x1, 0.06f - (0.06f - before.x1) * 1.4f, 1e-4);
    EXPECT_FLOAT_EQ(after.y1, before.y1);
}
