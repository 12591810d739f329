// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspMergeCalib.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <vector>

namespace {

constexpr int kSamples = 40;

struct Frame {
    int indexA;
    int indexB;
    float valueA = 12.0f;
    float valueB = 12.0f;
};

// The stable example: indices move by at most one sample on each line.
const std::vector<Frame> kStable = {{20, 7}, {21, 7}, {20, 8}, {21, 8},
                                    {20, 7}, {21, 8}, {20, 7}, {21, 7}};

class MergeCalibTest : public ::testing::Test {
  protected:
    // Pushes one frame; positions are made unique per frame (0.3 + n / 1000
    // on A, 0.6 + n / 1000 on B) so the test can tell which frame was passed on.
    PointerAB const& push(Frame const& f) {
        ++frames;
        DspPeak a;
        a.Set(f.indexA, posA(frames), f.valueA);
        DspPeak b;
        b.Set(f.indexB, posB(frames), f.valueB);
        calib.push(kSamples, 0, false, a);
        calib.push(kSamples, 1, true, b);
        return calib.GetPointer();
    }
    static float posA(int frame) { return 0.3f + frame / 1000.0f; }
    static float posB(int frame) { return 0.6f + frame / 1000.0f; }

    DspMergeCalib calib;
    int frames = 0;
};

}  // namespace

TEST_F(MergeCalibTest, EighthSteadyFrameIsStableWithTheFifthFramesPosition) {
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(push(kStable[i]).state, 0) << "frame " << i + 1;
    PointerAB const& p = push(kStable[7]);
    EXPECT_EQ(p.state, 2);
    EXPECT_FLOAT_EQ(p.a, posA(5));
    EXPECT_FLOAT_EQ(p.b, posB(5));
    EXPECT_EQ(calib.GetCurrent().GetPeakA().GetIndex(), 20);
    EXPECT_EQ(calib.GetCurrent().GetPeakB().GetIndex(), 7);
    // Stays stable while the touch holds, always three frames behind.
    EXPECT_EQ(push({21, 7}).state, 2);
    EXPECT_FLOAT_EQ(calib.GetPointer().a, posA(6));
}

TEST_F(MergeCalibTest, SpreadOfTwoSamplesSpoilsEveryWindowThatHoldsIt) {
    std::vector<Frame> frames = kStable;
    frames[2].indexA = 22;
    for (Frame const& f : frames) EXPECT_EQ(push(f).state, 0);
    EXPECT_EQ(push({21, 7}).state, 0);  // frames 2..9 still hold it
    EXPECT_EQ(push({21, 7}).state, 0);  // frames 3..10
    EXPECT_EQ(push({21, 7}).state, 2);  // frames 4..11
}

struct WeakCase {
    float valueA;
    float valueB;
    int indexB;
};

void PrintTo(const WeakCase& c, std::ostream* out) {
    *out << "A " << c.valueA << ", B " << c.valueB << " at " << c.indexB;
}

class MergeCalibWeak : public MergeCalibTest, public ::testing::WithParamInterface<WeakCase> {};

TEST_P(MergeCalibWeak, OneWeakOrMissingPeakIsNotStable) {
    std::vector<Frame> frames = kStable;
    frames[4].valueA = GetParam().valueA;
    frames[4].valueB = GetParam().valueB;
    frames[4].indexB = GetParam().indexB;
    for (Frame const& f : frames) EXPECT_EQ(push(f).state, 0);
}

INSTANTIATE_TEST_SUITE_P(Peaks, MergeCalibWeak,
                         ::testing::Values(WeakCase{10.0f, 12.0f, 7},     // exactly 10 on A
                                           WeakCase{12.0f, 10.0f, 7},     // exactly 10 on B
                                           WeakCase{12.0f, 50.0f, -1}));  // no peak on B

TEST_F(MergeCalibTest, EmptyLineClearsTheWindow) {
    for (Frame const& f : kStable) push(f);
    ASSERT_EQ(calib.GetPointer().state, 2);
    DspPeak none;
    calib.push(0, 0, false, none);
    EXPECT_EQ(calib.GetRing().GetFilled(), 0);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(push(kStable[i]).state, 0);
    EXPECT_EQ(push(kStable[7]).state, 2);
}

TEST_F(MergeCalibTest, NoPointerUntilLineBCompletesTheFrame) {
    DspPeak a;
    a.Set(20, 0.9f, 12.0f);
    calib.push(kSamples, 0, false, a);
    EXPECT_EQ(calib.GetRing().GetFilled(), 0);
    // Until then the pointer is the cleared one.
    EXPECT_EQ(calib.GetPointer().state, 0);
    EXPECT_FLOAT_EQ(calib.GetPointer().a, 0.5f);
}

TEST(MergePeak2DRing, PopHandsOutTheMiddleEntry) {
    DspMergePeak2DRing ring;
    DspPeak2D out;
    out.Clear();
    out.peakA.pos = 0.77f;
    EXPECT_FALSE(ring.Pop(out));
    EXPECT_FLOAT_EQ(out.peakA.pos, 0.77f);

    DspPeak2D entry;
    entry.Clear();
    for (int i = 1; i <= 10; ++i) {
        entry.peakA.pos = i / 100.0f;
        ring.push(entry);
    }
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_FLOAT_EQ(out.peakA.pos, 0.07f);  // fourth most recent of 10
    EXPECT_TRUE(out.GetActive());

    // One entry after a Clear: the entry after the newest, from before.
    ring.Clear();
    entry.peakA.pos = 0.5f;
    ring.push(entry);
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_FLOAT_EQ(out.peakA.pos, 0.10f);
    EXPECT_FALSE(ring.IsStable());
}
