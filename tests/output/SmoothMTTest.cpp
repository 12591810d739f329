// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include "DspLib.h"
#include "Memory.h"
#include "PointerAB.h"
#include "PointerXY.h"
#include "SmoothMT.h"
#include "dspOutData.h"

namespace {

// The default calibration references map sensor to screen as the identity,
// up to float rounding of the matrix.
constexpr float kMapTolerance = 1e-5f;

PointerAB pointer(int state, float a, float b) {
    PointerAB p;
    p.init(state, a, b);
    return p;
}

// Two smoothers as the dual-touch merge drives them: finger 1, then finger 2.
class SmoothMTTest : public ::testing::Test {
  protected:
    // Settings and output both pass through singletons here: tests write to Memory, and the output
    // record is read back through lib.
    void SetUp() override { lib = DspLib::getInstance(); }

    // Pushes one frame and returns the output record it left.
    dspOutData frame(PointerAB const& finger1, PointerAB const& finger2) {
        // The order matters to the reader of the record: it is fetched only after both pushes, so
        // it holds finger 1 and finger 2 of the same frame. The last argument selects which
        // finger's half of the record a push fills.
        smooth1.push(finger1, 2, 1, SmoothMT::kRoleFinger1);
        smooth2.push(finger2, 2, 1, SmoothMT::kRoleFinger2);
        return lib->process(nullptr);
    }

    // Each smoother takes up the Memory settings through its own PollSlow, so a test that changes
    // settings for both fingers calls this after its last write and before its first frame.
    void pollBoth() {
        smooth1.PollSlow();
        smooth2.PollSlow();
    }

    DspLib* lib = nullptr;
    // GoogleTest builds a new fixture for each test, so both histories start empty and every test
    // has to get through the three start-up frames first. SmoothMT::pointer1, by contrast, is
    // static and outlives the fixture.
    SmoothMT smooth1;
    SmoothMT smooth2;
};

}  // namespace

TEST_F(SmoothMTTest, TwoSteadyFingersCountTwoFromTheFourthFrame) {
    const PointerAB f1 = pointer(2, 0.3f, 0.4f);
    const PointerAB f2 = pointer(2, 0.7f, 0.6f);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const dspOutData out = frame(f1, f2);
        // Start-up: a cleared pointer, mapped from the sensor centre.
        EXPECT_EQ(out.touchCount, 0);
        EXPECT_EQ(out.state1, 0);
        EXPECT_EQ(out.state2, 0);
        EXPECT_NEAR(out.x1, 0.5f, kMapTolerance);
        EXPECT_NEAR(out.y2, 0.5f, kMapTolerance);
    }
    // With steady input every average equals the input, so the exact positions are expected as
    // soon as start-up ends.
    for (int i = 4; i <= 8; ++i) {
        SCOPED_TRACE(i);
        const dspOutData out = frame(f1, f2);
        EXPECT_EQ(out.touchCount, 2);
        EXPECT_EQ(out.state1, 2);
        EXPECT_EQ(out.state2, 2);
        EXPECT_NEAR(out.x1, 0.3f, kMapTolerance);
        EXPECT_NEAR(out.y1, 0.4f, kMapTolerance);
        EXPECT_NEAR(out.x2, 0.7f, kMapTolerance);
        EXPECT_NEAR(out.y2, 0.6f, kMapTolerance);
    }
    // Finger 2 was pushed last, so finding 0.3 here rather than 0.7 shows that pointer1 follows
    // finger 1 alone.
    EXPECT_EQ(SmoothMT::pointer1.reportState, 2);
    EXPECT_NEAR(SmoothMT::pointer1.x, 0.3f, kMapTolerance);
}

TEST_F(SmoothMTTest, AbsentSecondFingerKeepsItsSmoothedPosition) {
    const PointerAB f1 = pointer(2, 0.3f, 0.4f);
    const PointerAB absent = pointer(0, 0.8f, 0.2f);
    dspOutData out{};
    // Five frames are three of start-up plus two real ones; only the last record is kept for the
    // checks.
    for (int i = 0; i < 5; ++i) out = frame(f1, absent);
    EXPECT_EQ(out.touchCount, 1);
    EXPECT_EQ(out.state1, 2);
    EXPECT_EQ(out.state2, 0);
    // Not firm, so the three-frame stage passes the previous average on.
    EXPECT_NEAR(out.x2, 0.8f, kMapTolerance);
    EXPECT_NEAR(out.y2, 0.2f, kMapTolerance);
}

TEST_F(SmoothMTTest, OnlyAFirmFingerCounts) {
    // A touch that is not yet a press (state 1) is output with its state but,
    // unlike on the single-touch path, not counted.
    const PointerAB f1 = pointer(1, 0.3f, 0.4f);
    const PointerAB f2 = pointer(2, 0.7f, 0.6f);
    dspOutData out{};
    for (int i = 0; i < 5; ++i) out = frame(f1, f2);
    EXPECT_EQ(out.state1, 1);
    EXPECT_EQ(out.state2, 2);
    EXPECT_EQ(out.touchCount, 1);
    // The same smoothers go on with the inputs swapped, which shows that the count depends on the
    // state and not on which finger carries it. Five frames are enough for the old states to leave
    // the three-frame stage.
    for (int i = 0; i < 5; ++i) out = frame(f2, f1);
    EXPECT_EQ(out.state1, 2);
    EXPECT_EQ(out.state2, 1);
    EXPECT_EQ(out.touchCount, 1);
}

TEST_F(SmoothMTTest, FingerOutsideTheActiveBoxIsNotCountedButKeepsItsPosition) {
    Memory* memory = Memory::getInstance();
    memory->framesPerPoll = 50;
    memory->areaMode = 0;
    memory->areaLeft = 0.2f;
    memory->areaTop = 0.2f;
    memory->areaRight = 0.8f;
    memory->areaBottom = 0.8f;
    pollBoth();
    dspOutData out{};
    // Finger 1 is outside through x alone: 0.1 is left of 0.2, while 0.5 lies between 0.2 and 0.8.
    // Finger 2 is inside on both axes, so exactly one touch remains.
    for (int i = 0; i < 6; ++i) out = frame(pointer(2, 0.1f, 0.5f), pointer(2, 0.6f, 0.6f));
    EXPECT_EQ(out.touchCount, 1);
    EXPECT_EQ(out.state1, 0);
    EXPECT_NEAR(out.x1, 0.1f, kMapTolerance);
    EXPECT_NEAR(out.y1, 0.5f, kMapTolerance);
    EXPECT_EQ(out.state2, 2);
    EXPECT_EQ(SmoothMT::pointer1.state, 2);  // only the reported state drops
    EXPECT_EQ(SmoothMT::pointer1.reportState, 0);
}

TEST_F(SmoothMTTest, OtherRolesAdvanceTheHistoryButOutputNothing) {
    const PointerAB f1 = pointer(2, 0.3f, 0.4f);
    const PointerAB f2 = pointer(2, 0.7f, 0.6f);
    for (int i = 0; i < 5; ++i) frame(f1, f2);
    const dspOutData before = lib->process(nullptr);
    // This has to be a copy, because pointer1 is static and a later push could change it under a
    // reference.
    const PointerXY parked = SmoothMT::pointer1;

    // Three frames pushed with role 2 into fresh smoothers fill their start-up
    // stage without touching pointer1 or the record.
    SmoothMT quiet1;
    SmoothMT quiet2;
    for (int i = 0; i < 3; ++i) {
        // The positions differ from the 0.3 and 0.7 already output, so a leak into the record
        // would show in x.
        quiet1.push(pointer(2, 0.1f, 0.9f), 2, 1, 2);
        quiet2.push(pointer(2, 0.9f, 0.1f), 2, 1, 2);
    }
    const dspOutData after = lib->process(nullptr);
    EXPECT_EQ(after.touchCount, before.touchCount);
    // Compared exactly, without the tolerance, because the value must be left alone and not
    // computed again.
    EXPECT_EQ(after.x1, before.x1);
    EXPECT_EQ(after.x2, before.x2);
    EXPECT_EQ(SmoothMT::pointer1.x, parked.x);
    EXPECT_EQ(SmoothMT::pointer1.reportState, parked.reportState);

    // Their rings moved on: the very next real push is already past start-up.
    quiet1.push(pointer(2, 0.1f, 0.9f), 2, 1, SmoothMT::kRoleFinger1);
    quiet2.push(pointer(2, 0.9f, 0.1f), 2, 1, SmoothMT::kRoleFinger2);
    // This is the fourth push for each quiet smoother. Had the role 2 pushes not counted, the
    // record would still show no touches at the centre.
    const dspOutData out = lib->process(nullptr);
    EXPECT_EQ(out.touchCount, 2);
    EXPECT_NEAR(out.x1, 0.1f, kMapTolerance);
    EXPECT_NEAR(out.x2, 0.9f, kMapTolerance);
}

TEST_F(SmoothMTTest, JumpMovesTheOutputInThirds) {
    Memory::getInstance()->framesPerPoll = 50;  // window 10
    pollBoth();
    const PointerAB f2 = pointer(0, 0.5f, 0.5f);
    for (int i = 0; i < 12; ++i) frame(pointer(2, 0.3f, 0.3f), f2);
    // The three-frame mean takes in one, two, then three averages of 0.6: (0.3 + 0.3 + 0.6) / 3 =
    // 0.4, then 0.5, then 0.6. This needs the window to restart at the jump; mixing in old 0.3
    // samples would give smaller steps.
    const float expected[] = {0.3f + 0.3f / 3.0f, 0.3f + 0.6f / 3.0f, 0.6f, 0.6f};
    // Each pass pushes one more frame, so the order of the array is the order in time.
    for (float x : expected) {
        SCOPED_TRACE(x);
        const dspOutData out = frame(pointer(2, 0.6f, 0.3f), f2);
        EXPECT_NEAR(out.x1, x, kMapTolerance);
        EXPECT_NEAR(out.y1, 0.3f, kMapTolerance);
        EXPECT_EQ(out.touchCount, 1);
    }
}

TEST_F(SmoothMTTest, EdgeStretchIsAppliedPerFinger) {
    Memory::getInstance()->edgeStretchLeft = 40;  // gain 1.4, border 0.06
    // Only finger 1 is polled, on purpose: both fingers get the same input, so any difference in
    // the output comes from this call.
    smooth1.PollSlow();
    dspOutData out{};
    for (int i = 0; i < 5; ++i) out = frame(pointer(2, 0.02f, 0.5f), pointer(2, 0.02f, 0.5f));
    // Inside the border the distance to it is multiplied by the gain: 0.06 - (0.06 - 0.02) * 1.4 =
    // 0.004.
    EXPECT_NEAR(out.x1, 0.004f, kMapTolerance);
    EXPECT_NEAR(out.x2, 0.02f, kMapTolerance);  // its own stretch still has no settings
}

TEST(SmoothMTAreaTest, OrientationTurnsByQuarters) {
    struct Case {
        int o;
        float x;
        float y;
    };
    // One turn maps (x, y) to (1 - y, x), two to (1 - x, 1 - y) and three to (y, 1 - x). Values 5
    // and -3 act as 1, and -1 acts as 3, but -5 leaves the point unchanged.
    const Case cases[] = {{0, 0.2f, 0.3f}, {1, 0.7f, 0.2f}, {5, 0.7f, 0.2f},  {-3, 0.7f, 0.2f},
                          {2, 0.8f, 0.7f}, {3, 0.3f, 0.8f}, {-1, 0.3f, 0.8f}, {-5, 0.2f, 0.3f}};
    SmoothMT smooth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.o);
        // A new point for each case keeps the turns from adding up.
        PointerXY p;
        p.x = 0.2f;
        p.y = 0.3f;
        smooth.Orientation(p, c.o);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
}

TEST(SmoothMTAreaTest, ActiveAreaModes) {
    struct Case {
        int mode;
        float x;
        float y;
        bool excluded;
        float mappedX;
        float mappedY;
    };
    // Mode 0 drops points outside the box and counts its border as inside. Mode 2 accepts 0 to 1
    // and squeezes it into the box, so 1.0 becomes 0.2 + 1.0 * 0.6 = 0.8. Mode 1 neither drops nor
    // maps.
    const Case cases[] = {
        {0, 0.1f, 0.5f, true, 0.1f, 0.5f},   {0, 0.2f, 0.8f, false, 0.2f, 0.8f},
        {0, 0.5f, 0.81f, true, 0.5f, 0.81f}, {2, 0.5f, 0.5f, false, 0.5f, 0.5f},
        {2, 0.0f, 0.0f, false, 0.2f, 0.2f},  {2, 1.0f, 1.0f, false, 0.8f, 0.8f},
        {2, 1.1f, 0.5f, true, 1.1f, 0.5f},   {1, -3.0f, 7.0f, false, -3.0f, 7.0f},
    };
    Memory* memory = Memory::getInstance();
    memory->areaLeft = 0.2f;
    memory->areaTop = 0.2f;
    memory->areaRight = 0.8f;
    memory->areaBottom = 0.8f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << ", " << c.y);
        memory->areaMode = c.mode;
        // A new smoother polled after the mode is written makes each case independent of the one
        // before.
        SmoothMT smooth;
        smooth.PollSlow();
        EXPECT_EQ(smooth.isExcluded(c.x, c.y), c.excluded);
        float x = c.x;
        float y = c.y;
        // Excluded points skip the mapping, so their rows repeat the input as the expected result.
        if (!c.excluded) smooth.mapIncludeMode(x, y);
        EXPECT_FLOAT_EQ(x, c.mappedX);
        EXPECT_FLOAT_EQ(y, c.mappedY);
    }
}
