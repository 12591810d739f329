// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspMergeSingle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Memory.h"

namespace {

constexpr int kSamples = 64;  // a jump of up to 16 samples keeps the touch

struct Line {
    float value = 12.0f;
    int index = 20;
};

class MergeSingleTest : public ::testing::Test {
  protected:
    // One frame with the given primary peaks, both lines judged against
    // (low, high); returns the state handed to the smoother.
    int frame(Line a, Line b, float low = 9.0f, float high = 10.0f) {
        return frameWith(a, b, low, high, low, high);
    }
    int frameWith(Line a, Line b, float lowA, float highA, float lowB, float highB) {
        merge.push(kSamples, 0, false, peak(a), unused, lowA, highA);
        merge.push(kSamples, 1, true, peak(b), unused, lowB, highB);
        return merge.GetPointer().state;
    }
    // The four frames after construction are never judged.
    void warmUp() {
        for (int i = 0; i < 4; ++i) ASSERT_EQ(frame({}, {}), 0);
    }
    static DspPeak peak(Line line) {
        DspPeak p;
        p.Set(line.index, line.index < 0 ? 0.5f : line.index / (kSamples - 1.0f), line.value);
        return p;
    }

    DspMergeSingle merge;
    DspPeak unused;
};

}  // namespace

TEST_F(MergeSingleTest, FirstFourFramesNeverTouch) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame({}, {}), 0) << "frame " << i;
    EXPECT_EQ(frame({}, {}), 2);
    EXPECT_EQ(merge.GetFrameCount(), 5);
}

TEST_F(MergeSingleTest, PointerCarriesBothPositionsEveryFrame) {
    warmUp();
    frame({12.0f, 30}, {12.0f, 10});
    EXPECT_FLOAT_EQ(merge.GetPointer().a, 30 / 63.0f);
    EXPECT_FLOAT_EQ(merge.GetPointer().b, 10 / 63.0f);
    // No touch, yet the positions still follow the peaks.
    frame({1.0f, 31}, {1.0f, 11});
    EXPECT_EQ(merge.GetPointer().state, 0);
    EXPECT_FLOAT_EQ(merge.GetPointer().a, 31 / 63.0f);
    EXPECT_FLOAT_EQ(merge.GetPointer().b, 11 / 63.0f);
}

TEST_F(MergeSingleTest, SlowInputNeverTouches) {
    Memory::getInstance()->framesPerPoll = 7;
    merge.PollSlow();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(frame({}, {}), 0);
    Memory::getInstance()->framesPerPoll = 8;
    merge.PollSlow();
    EXPECT_EQ(frame({}, {}), 2);
}

struct HysteresisStep {
    float valueA;
    float valueB;
    int indexA;
    int state;
    bool pressed;
};

TEST_F(MergeSingleTest, PressHysteresis) {
    warmUp();
    const std::vector<HysteresisStep> steps = {
        {9.5f, 9.5f, 20, 1, false},  // touching, below high
        {9.5f, 9.5f, 20, 1, false},
        {10.5f, 10.5f, 21, 2, true},  // both above high, moved one sample
        {10.5f, 10.5f, 21, 2, true},
        {10.5f, 8.5f, 21, 0, true},   // B below low: no touch, press kept
        {10.5f, 9.5f, 21, 2, true},   // touch back, still pressed
        {10.5f, 9.0f, 21, 0, true},   // exactly low is not above it
        {10.5f, 8.0f, 21, 0, true},   // exactly 0.8 x high is not below it
        {10.5f, 7.9f, 21, 0, false},  // released
        {9.5f, 9.5f, 21, 1, false},
        {10.5f, 9.5f, 21, 1, false},   // only A above high
        {10.0f, 10.5f, 21, 1, false},  // exactly high is not above it
        {10.5f, 10.5f, 21, 2, true},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const HysteresisStep& s = steps[i];
        EXPECT_EQ(frame({s.valueA, s.indexA}, {s.valueB, 7}), s.state) << "step " << i;
        EXPECT_EQ(merge.IsPressed(), s.pressed) << "step " << i;
    }
}

TEST_F(MergeSingleTest, JumpOfAQuarterLineKeepsTheTouch) {
    warmUp();
    ASSERT_EQ(frame({12.0f, 20}, {12.0f, 20}), 2);
    EXPECT_EQ(frame({12.0f, 36}, {12.0f, 20}), 2);  // 16 samples: touching, press kept
    EXPECT_EQ(frame({12.0f, 53}, {12.0f, 20}), 0);  // 17 samples
    EXPECT_TRUE(merge.IsPressed());
    EXPECT_EQ(frame({12.0f, 53}, {12.0f, 37}), 0);  // 17 on line B
    EXPECT_EQ(frame({12.0f, 53}, {12.0f, 37}), 2);
}

TEST_F(MergeSingleTest, PressNeedsBothPeaksWithinOneSample) {
    warmUp();
    ASSERT_EQ(frame({9.5f, 20}, {9.5f, 7}), 1);
    EXPECT_EQ(frame({12.0f, 22}, {12.0f, 7}), 1);  // A moved 2
    EXPECT_EQ(frame({12.0f, 22}, {12.0f, 9}), 1);  // B moved 2
    EXPECT_EQ(frame({12.0f, 21}, {12.0f, 8}), 2);  // both moved 1
}

TEST_F(MergeSingleTest, MissingPeakPreventsTouchAndReleasesPress) {
    warmUp();
    ASSERT_EQ(frame({}, {}), 2);
    EXPECT_EQ(frame({}, {50.0f, -1}), 0);
    EXPECT_FALSE(merge.IsPressed());
    EXPECT_EQ(frame({}, {}), 0);  // the frame before had no peak on B
    EXPECT_EQ(frame({}, {}), 2);
}

TEST_F(MergeSingleTest, EachLineUsesItsOwnThresholds) {
    warmUp();
    // Line B with a coefficient of 1.2: (10.8, 12.0).
    EXPECT_EQ(frameWith({9.5f, 20}, {11.0f, 7}, 9.0f, 10.0f, 10.8f, 12.0f), 1);
    EXPECT_EQ(frameWith({9.5f, 20}, {10.5f, 7}, 9.0f, 10.0f, 10.8f, 12.0f), 0);
    EXPECT_FLOAT_EQ(merge.GetThresholdLow(), 10.8f);
    EXPECT_FLOAT_EQ(merge.GetThresholdHigh(), 12.0f);
    // B above line A's high but not its own: no press.
    EXPECT_EQ(frameWith({10.5f, 20}, {11.5f, 7}, 9.0f, 10.0f, 10.8f, 12.0f), 1);
    EXPECT_EQ(frameWith({10.5f, 20}, {12.5f, 7}, 9.0f, 10.0f, 10.8f, 12.0f), 2);
}

TEST_F(MergeSingleTest, HighBelowLowIsRaisedToLow) {
    warmUp();
    EXPECT_EQ(frame({10.5f, 20}, {10.5f, 7}, 11.0f, 10.0f), 0);
    EXPECT_FLOAT_EQ(merge.GetThresholdHigh(), 11.0f);
}

TEST_F(MergeSingleTest, HistoryWrapsAndComparesSlotZeroWithSlot255) {
    for (int i = 0; i < 4; ++i) frame({12.0f, 60}, {});
    // Slots 0..254 hold index 60, slot 255 index 30 (a jump), then slot 0 index
    // 31: one sample from slot 255, 29 from what slot 0 held before.
    while (merge.GetHistoryPos() != 255) frame({12.0f, 60}, {});
    EXPECT_EQ(frame({12.0f, 30}, {}), 0);
    EXPECT_EQ(merge.GetHistoryPos(), 0);
    EXPECT_EQ(frame({12.0f, 31}, {}), 2);
    EXPECT_EQ(merge.GetHistoryPos(), 1);
    EXPECT_EQ(merge.GetFrameCount(), 256);
}

TEST_F(MergeSingleTest, EmptyLineResetsFrameCountAndFlags) {
    warmUp();
    ASSERT_EQ(frame({}, {}), 2);
    merge.push(0, 0, false, peak({}), unused, 9.0f, 10.0f);
    EXPECT_EQ(merge.GetFrameCount(), 0);
    EXPECT_FALSE(merge.IsPressed());
    EXPECT_FALSE(merge.IsTouching());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame({}, {}), 0);
    EXPECT_EQ(frame({}, {}), 2);
}

TEST_F(MergeSingleTest, OtherLineIndicesRecordNothing) {
    warmUp();
    ASSERT_EQ(frame({}, {}), 2);
    // Line indices 4 and -1 are not recorded: line A's slot of this frame
    // stays as it started (no peak above any threshold).
    merge.push(kSamples, 4, false, peak({}), unused, 9.0f, 10.0f);
    merge.push(kSamples, -1, false, peak({}), unused, 9.0f, 10.0f);
    merge.push(kSamples, 1, true, peak({}), unused, 9.0f, 10.0f);
    EXPECT_EQ(merge.GetPointer().state, 0);
}

// touchOnsetFactor: after untouched frames of noise at `noise` (peaks
// alternating between samples 5 and 45, never a touch), a finger lands at
// sample 4 on both lines, far from the noise peak of the frame before.
struct OnsetCase {
    const char* name;
    float factor;
    float noise;
    float finger;
    int firstFrameState;   // the frame the finger lands on
    int secondFrameState;  // the next one, in place
};

void PrintTo(const OnsetCase& c, std::ostream* os) {
    *os << c.name;
}

class MergeSingleOnsetTest : public MergeSingleTest,
                             public ::testing::WithParamInterface<OnsetCase> {
  protected:
    void SetUp() override {
        Memory* memory = Memory::getInstance();
        memory->framesPerPoll = 50;
        memory->touchOnsetFactor = GetParam().factor;
        merge.PollSlow();
        warmUp();
        for (int i = 0; i < 60; ++i)
            frame({GetParam().noise, i % 2 ? 45 : 5}, {GetParam().noise, i % 2 ? 45 : 5});
    }
    void TearDown() override { Memory::getInstance()->touchOnsetFactor = 0.0f; }
};

TEST_P(MergeSingleOnsetTest, FirstFrameOfATouch) {
    const OnsetCase& c = GetParam();
    // The frame before: noise at sample 44, line B below its threshold (noise
    // above the threshold on both lines makes every frame a candidate, and
    // the place test alone decides).
    ASSERT_EQ(frame({c.noise, 44}, {std::min(c.noise, 5.0f), 44}), 0);
    EXPECT_EQ(frame({c.finger, 4}, {c.finger, 4}), c.firstFrameState);
    // A touch that moved by more than one sample on its first frame is no
    // press yet; the next frame in place is the same whatever the option.
    EXPECT_EQ(frame({c.finger, 4}, {c.finger, 4}), c.secondFrameState);
}

INSTANTIATE_TEST_SUITE_P(
    Onset, MergeSingleOnsetTest,
    ::testing::Values(OnsetCase{"OffWaitsForASecondFrame", 0.0f, 3.0f, 20.0f, 0, 2},
                      OnsetCase{"OnTouchesAtOnce", 2.5f, 3.0f, 20.0f, 1, 2},
                      // The low threshold (9) still holds: a peak at it is no touch.
                      OnsetCase{"OnKeepsTheThreshold", 2.5f, 3.0f, 9.0f, 0, 0},
                      // Noise peaks of 11 (above the threshold): 20 is not clear of them.
                      OnsetCase{"OnAtHighNoiseWaits", 2.5f, 11.0f, 20.0f, 0, 2},
                      OnsetCase{"OnAtHighNoiseTouchesAStrongFinger", 2.5f, 11.0f, 30.0f, 1, 2}),
    [](const ::testing::TestParamInfo<OnsetCase>& info) { return std::string(info.param.name); });

TEST_F(MergeSingleTest, OnsetLeavesTheJumpTestOfATouchInForce) {
    Memory* memory = Memory::getInstance();
    memory->framesPerPoll = 50;
    memory->touchOnsetFactor = 2.5f;
    merge.PollSlow();
    warmUp();
    for (int i = 0; i < 60; ++i) frame({3.0f, i % 2 ? 45 : 5}, {3.0f, i % 2 ? 45 : 5});
    ASSERT_EQ(frame({30.0f, 20}, {30.0f, 20}), 1);
    ASSERT_EQ(frame({30.0f, 20}, {30.0f, 20}), 2);
    // Another peak winning, 30 samples away: the touch drops for a frame, as without the option.
    EXPECT_EQ(frame({30.0f, 50}, {30.0f, 20}), 0);
    EXPECT_EQ(frame({30.0f, 50}, {30.0f, 20}), 2);
    memory->touchOnsetFactor = 0.0f;
}

TEST(MergeSingleHelpers, ThresholdAndIndexTests) {
    EXPECT_TRUE(DspMergeSingle::IsAboveThreshold(0, 10.5f, 10.0f));
    EXPECT_FALSE(DspMergeSingle::IsAboveThreshold(0, 10.0f, 10.0f));
    EXPECT_FALSE(DspMergeSingle::IsAboveThreshold(-1, 50.0f, 10.0f));
    EXPECT_TRUE(DspMergeSingle::IsBelowThreshold(-1, 50.0f, 10.0f));
    EXPECT_FALSE(DspMergeSingle::IsBelowThreshold(0, 10.0f, 10.0f));
    EXPECT_TRUE(DspMergeSingle::IsIndexValid(5, 6, 1));
    EXPECT_FALSE(DspMergeSingle::IsIndexValid(-1, -1, 1));
    EXPECT_FALSE(DspMergeSingle::IsIndexValid(7, 5, 1));
    EXPECT_EQ(DspMergeSingle::CalcState(false, true), 0);
    EXPECT_EQ(DspMergeSingle::CalcState(true, false), 1);
    EXPECT_EQ(DspMergeSingle::CalcState(true, true), 2);
    EXPECT_EQ(DspMergeSingle::CLAMP(std::nan(""), 0.0, 128.0), 0.0);
    EXPECT_EQ(DspMergeSingle::CLAMP(300.0, 0.0, 128.0), 128.0);
}
