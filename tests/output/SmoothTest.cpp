// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Smooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DspLib.h"
#include "Memory.h"
#include "PointerSmoother.h"

namespace {

class SmoothTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Memory* memory = Memory::getInstance();
        memory->framesPerPoll = 50;  // window 0.2 s x 50 = 10 frames
        memory->smoothTime = 0.2f;
        memory->smoothRadius = 0.02f;
        smooth.PollSlow();
    }
    // One push; returns the result of the smoothing stages.
    PointerAB const& push(int state, float a, float b, int skip = 0) {
        PointerAB p;
        p.init(state, a, b);
        smooth.push(p, 1, 1, skip);
        return smooth.GetSmoothed();
    }
    void pushMany(int n, int state, float a, float b) {
        for (int i = 0; i < n; ++i) push(state, a, b);
    }
    // The window a poll sets is clamped to the history at the next push and
    // keeps that value until the following poll, so tests of the window poll
    // again once the history holds enough entries, as the running chain does.
    void pushThenPoll(int n, int state, float a, float b) {
        pushMany(n, state, a, b);
        smooth.PollSlow();
    }
    static dspOutData lastOutput() { return DspLib::getInstance()->process(nullptr); }

    Smooth smooth;
};

}  // namespace

TEST(SmoothWindow, IsSmoothTimeTimesFramesPerPollTruncated) {
    struct Case {
        float smoothTime;
        int framesPerPoll;
        int window;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {0.2f, 50, 10},
        {0.2f, 49, 9},
        {0.2f, 0, 0},
        {-0.05f, 50, -2},
        {std::nanf(""), 200, 0},
        {1e30f, 200, std::numeric_limits<int>::max()},
        {inf, 200, std::numeric_limits<int>::max()},
        {-1e30f, 200, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        Memory::getInstance()->smoothTime = c.smoothTime;
        Memory::getInstance()->framesPerPoll = c.framesPerPoll;
        Smooth smooth;
        smooth.PollSlow();
        EXPECT_EQ(smooth.GetWindow(), c.window) << c.smoothTime << " x " << c.framesPerPoll;
    }
}

TEST(SmoothWindow, SaturatedWindowIsBoundByTheHistory) {
    Memory::getInstance()->smoothTime = std::nanf("");
    Memory::getInstance()->framesPerPoll = 200;
    Smooth smooth;
    smooth.PollSlow();
    PointerAB p;
    p.init(2, 0.3f, 0.4f);
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 1);  // a NaN window averages only the current input

    for (int i = 0; i < 300; ++i) smooth.push(p, 1, 1, 1);
    Memory::getInstance()->smoothTime = 1e30f;
    smooth.PollSlow();
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), Smooth::kHistorySize);
    EXPECT_FLOAT_EQ(smooth.GetSmoothed().a, 0.3f);
}

TEST(SmoothStartUp, WindowIsZeroThenOneUntilThePoll) {
    Memory::getInstance()->framesPerPoll = 50;
    Smooth smooth;
    EXPECT_EQ(smooth.GetWindow(), 5);
    PointerAB p;
    p.init(2, 0.3f, 0.4f);
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 0);
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 1);
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 1);
    // A poll while the history is short leaves a short window until the next.
    smooth.PollSlow();
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 3);
    for (int i = 0; i < 20; ++i) smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 3);
    smooth.PollSlow();
    smooth.push(p, 1, 1, 1);
    EXPECT_EQ(smooth.GetWindow(), 10);
}

TEST_F(SmoothTest, FirstThreePushesOutputTheClearedPointer) {
    for (int i = 0; i < 3; ++i) {
        push(2, 0.3f, 0.4f);
        EXPECT_EQ(smooth.GetOutput().state, 0) << i;
        EXPECT_NEAR(smooth.GetOutput().x, 0.5f, 1e-5) << i;
        EXPECT_NEAR(smooth.GetOutput().y, 0.5f, 1e-5) << i;
        EXPECT_EQ(lastOutput().touchCount, 0);
    }
}

TEST_F(SmoothTest, SteadyFirmTouchIsReportedFromTheFourthPush) {
    pushMany(3, 2, 0.3f, 0.4f);
    for (int i = 0; i < 5; ++i) {
        push(2, 0.3f, 0.4f);
        EXPECT_EQ(smooth.GetOutput().state, 2);
        EXPECT_EQ(smooth.GetOutput().reportState, 2);
        EXPECT_NEAR(smooth.GetOutput().x, 0.3f, 1e-5);
        EXPECT_NEAR(smooth.GetOutput().y, 0.4f, 1e-5);
        const dspOutData out = lastOutput();
        EXPECT_EQ(out.touchCount, 1);
        EXPECT_EQ(out.state1, 2);
        EXPECT_FLOAT_EQ(out.x1, smooth.GetOutput().x);
        EXPECT_FLOAT_EQ(out.y1, smooth.GetOutput().y);
        EXPECT_EQ(out.state2, 0);
        EXPECT_FLOAT_EQ(out.x2, 0.0f);
        EXPECT_FLOAT_EQ(Smooth::pointer1.x, smooth.GetOutput().x);
        EXPECT_EQ(Smooth::pointer1.reportState, 2);
    }
}

TEST_F(SmoothTest, TouchStateOneCountsAsATouch) {
    pushMany(6, 1, 0.3f, 0.4f);
    EXPECT_EQ(lastOutput().state1, 1);
    EXPECT_EQ(lastOutput().touchCount, 1);
}

TEST_F(SmoothTest, WindowAveragesSamplesWithinTheRadius) {
    pushThenPoll(20, 2, 0.30f, 0.4f);
    for (int i = 0; i < 20; ++i) push(2, i % 2 == 0 ? 0.30f : 0.31f, 0.4f);
    // Ten alternating samples average to 0.305; the three-frame mean alone
    // would give 0.3033 or 0.3067.
    EXPECT_NEAR(smooth.GetSmoothed().a, 0.305f, 1e-6);
    EXPECT_EQ(smooth.GetSmoothed().state, 2);
}

TEST_F(SmoothTest, WindowWalksBackAcrossTheHistoryWrap) {
    // 241 steady pushes, then 20 alternating ones: the last three windows
    // start at history slots 2, 3 and 4 and reach back into slots 249..255.
    pushThenPoll(12, 2, 0.30f, 0.4f);
    pushMany(229, 2, 0.30f, 0.4f);
    for (int i = 0; i < 20; ++i) push(2, i % 2 == 0 ? 0.30f : 0.31f, 0.4f);
    EXPECT_NEAR(smooth.GetSmoothed().a, 0.305f, 1e-6);
}

TEST_F(SmoothTest, DistanceEqualToTheRadiusIsAveraged) {
    Memory::getInstance()->smoothRadius = 0.25f;
    pushThenPoll(12, 1, 0.25f, 0.5f);
    push(1, 0.5f, 0.5f);
    push(1, 0.5f, 0.5f);
    // One frame late: the window of the 0.5 sample held nine of 0.25.
    EXPECT_FLOAT_EQ(smooth.GetSmoothed().a, 0.275f);
    pushMany(12, 1, 0.25f, 0.5f);
    push(1, 0.25f + 0.25f + 1.0f / 1024, 0.5f);
    push(1, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(smooth.GetSmoothed().a, 0.25f + 0.25f + 1.0f / 1024);
}

TEST_F(SmoothTest, JumpBeyondTheRadiusRestartsAndIsCarriedOverThreeFrames) {
    pushThenPoll(12, 2, 0.3f, 0.4f);
    pushMany(12, 2, 0.3f, 0.4f);
    EXPECT_NEAR(push(2, 0.6f, 0.4f).a, 0.4f, 1e-6);  // one third of the way
    EXPECT_NEAR(push(2, 0.6f, 0.4f).a, 0.5f, 1e-6);  // two thirds
    EXPECT_NEAR(push(2, 0.6f, 0.4f).a, 0.6f, 1e-6);  // all of the way
    // The same on the other axis alone.
    pushMany(12, 2, 0.6f, 0.4f);
    EXPECT_NEAR(push(2, 0.6f, 0.7f).b, 0.5f, 1e-6);
}

TEST_F(SmoothTest, UntouchedEntryEndsTheWalk) {
    pushThenPoll(12, 2, 0.30f, 0.4f);
    pushMany(12, 2, 0.30f, 0.4f);
    push(0, 0.30f, 0.4f);
    push(2, 0.31f, 0.4f);
    const PointerAB& out = push(2, 0.31f, 0.4f);
    // The first firm frame after the gap averaged only itself.
    EXPECT_EQ(out.state, 2);
    EXPECT_FLOAT_EQ(out.a, 0.31f);
}

TEST_F(SmoothTest, FewFramesPerPollSkipTheWindow) {
    Memory::getInstance()->framesPerPoll = 8;
    Memory::getInstance()->smoothTime = 1.0f;
    pushThenPoll(12, 1, 0.30f, 0.4f);
    push(1, 0.31f, 0.4f);
    // Touch state 1 is output one frame late: the raw input of the push before.
    EXPECT_FLOAT_EQ(push(1, 0.30f, 0.4f).a, 0.31f);
    EXPECT_FLOAT_EQ(push(1, 0.31f, 0.4f).a, 0.30f);

    Memory::getInstance()->framesPerPoll = 9;  // window 9
    smooth.PollSlow();
    push(1, 0.30f, 0.4f);
    EXPECT_GT(push(1, 0.31f, 0.4f).a, 0.30f);  // an average, no longer the raw 0.30
}

TEST_F(SmoothTest, NewTouchIsOutputOneFrameLateThenAveraged) {
    pushThenPoll(12, 0, 0.5f, 0.5f);
    EXPECT_EQ(push(2, 0.30f, 0.40f).state, 0);
    PointerAB second = push(2, 0.31f, 0.40f);
    EXPECT_EQ(second.state, 2);
    EXPECT_FLOAT_EQ(second.a, 0.30f);  // the first 2 with its own position
    PointerAB third = push(2, 0.32f, 0.40f);
    // Window averages 0.30, 0.305, 0.31: the three-frame mean.
    EXPECT_EQ(third.state, 2);
    EXPECT_NEAR(third.a, 0.305f, 1e-6);
}

TEST_F(SmoothTest, SkipStopsBeforeTheOutput) {
    pushMany(6, 2, 0.3f, 0.4f);
    const dspOutData before = lastOutput();
    push(2, 0.7f, 0.7f, 1);
    push(2, 0.7f, 0.7f, 1);
    EXPECT_GT(smooth.GetSmoothed().a, 0.5f);
    EXPECT_FLOAT_EQ(lastOutput().x1, before.x1);
    EXPECT_NEAR(smooth.GetOutput().x, 0.3f, 1e-5);
}

TEST_F(SmoothTest, AreaModeZeroDropsPointsOutsideTheBox) {
    Memory* memory = Memory::getInstance();
    memory->areaMode = 0;
    memory->areaLeft = memory->areaTop = 0.2f;
    memory->areaRight = memory->areaBottom = 0.8f;
    smooth.PollSlow();
    pushMany(6, 2, 0.1f, 0.5f);
    EXPECT_EQ(smooth.GetOutput().state, 2);
    EXPECT_EQ(smooth.GetOutput().reportState, 0);
    EXPECT_NEAR(smooth.GetOutput().x, 0.1f, 1e-5);
    const dspOutData out = lastOutput();
    EXPECT_EQ(out.touchCount, 0);
    EXPECT_EQ(out.state1, 0);
    EXPECT_NEAR(out.x1, 0.1f, 1e-5);

    EXPECT_FALSE(smooth.isExcluded(0.2f, 0.8f));  // the border is inside
    EXPECT_FALSE(smooth.isExcluded(0.8f, 0.2f));
    EXPECT_TRUE(smooth.isExcluded(0.5f, 0.81f));
    EXPECT_TRUE(smooth.isExcluded(0.5f, 0.19f));
    float x = 0.5f, y = 0.9f;
    smooth.mapIncludeMode(x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.9f);
}

TEST_F(SmoothTest, AreaModeTwoSqueezesTheScreenIntoTheBox) {
    Memory* memory = Memory::getInstance();
    memory->areaMode = 2;
    memory->areaLeft = memory->areaTop = 0.2f;
    memory->areaRight = memory->areaBottom = 0.8f;
    smooth.PollSlow();
    struct Case {
        float x, y, expectedX, expectedY;
    };
    for (const Case& c : {Case{0.5f, 0.5f, 0.5f, 0.5f}, Case{0.0f, 0.0f, 0.2f, 0.2f},
                          Case{1.0f, 1.0f, 0.8f, 0.8f}}) {
        float x = c.x, y = c.y;
        EXPECT_FALSE(smooth.isExcluded(x, y));
        smooth.mapIncludeMode(x, y);
        EXPECT_FLOAT_EQ(x, c.expectedX);
        EXPECT_FLOAT_EQ(y, c.expectedY);
    }
    EXPECT_TRUE(smooth.isExcluded(-0.01f, 0.5f));
    EXPECT_TRUE(smooth.isExcluded(0.5f, 1.01f));

    pushMany(6, 2, 0.1f, 0.5f);
    EXPECT_EQ(smooth.GetOutput().reportState, 2);
    EXPECT_NEAR(smooth.GetOutput().x, 0.26f, 1e-5);
    EXPECT_NEAR(smooth.GetOutput().y, 0.5f, 1e-5);
}

TEST_F(SmoothTest, OtherAreaModesNeitherDropNorMap) {
    Memory::getInstance()->areaMode = 1;
    smooth.PollSlow();
    EXPECT_FALSE(smooth.isExcluded(-5.0f, 7.0f));
    float x = 0.0f, y = 1.0f;
    smooth.mapIncludeMode(x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
}

TEST(SmoothOrientation, QuarterTurns) {
    struct Case {
        int o;
        float x, y;
    };
    const std::vector<Case> cases = {
        {0, 0.2f, 0.3f},
        {1, 0.7f, 0.2f},
        {5, 0.7f, 0.2f},
        {-3, 0.7f, 0.2f},
        {2, 0.8f, 0.7f},
        {-2, 0.8f, 0.7f},
        {3, 0.3f, 0.8f},
        {-1, 0.3f, 0.8f},
        {-4, 0.2f, 0.3f},
        {-5, 0.2f, 0.3f},  // below -4: unchanged
        {std::numeric_limits<int>::max(), 0.3f, 0.8f},
        {std::numeric_limits<int>::min(), 0.2f, 0.3f},
    };
    for (const Case& c : cases) {
        PointerXY p;
        p.state = 2;
        p.x = 0.2f;
        p.y = 0.3f;
        Smooth::Orientation(p, c.o);
        EXPECT_FLOAT_EQ(p.x, c.x) << "o = " << c.o;
        EXPECT_FLOAT_EQ(p.y, c.y) << "o = " << c.o;
        EXPECT_EQ(p.state, 2);
    }
}

namespace {

// The three-frame stage averages both axes alike, over the three latest
// window averages, whichever ring slot each sits in: with the window stage
// off (8 frames per poll) the averages are the inputs, so every output from
// the fourth push on is the float mean of the last three inputs, a and b.
TEST(PointerSmootherThreeFrames, BothAxesAverageTheLastThreeInputs) {
    Memory::getInstance()->framesPerPoll = 8;
    PointerSmoother smoother;
    smoother.PollSlow();
    const float as[] = {0.10f, 0.20f, 0.35f, 0.30f, 0.55f, 0.45f, 0.70f};
    const float bs[] = {0.90f, 0.15f, 0.60f, 0.25f, 0.80f, 0.05f, 0.40f};
    for (int k = 0; k < 7; ++k) {
        PointerAB in;
        in.init(2, as[k], bs[k]);
        smoother.push(in);
        const PointerAB& out = smoother.GetSmoothed();
        if (k < 3) {
            EXPECT_EQ(out.state, 0) << "push " << k;
            continue;
        }
        SCOPED_TRACE(testing::Message() << "push " << k);
        EXPECT_EQ(out.state, 2);
        EXPECT_FLOAT_EQ(out.a, (as[k - 2] + as[k - 1] + as[k]) / 3.0f);
        EXPECT_FLOAT_EQ(out.b, (bs[k - 2] + bs[k - 1] + bs[k]) / 3.0f);
    }
}

}  // namespace
