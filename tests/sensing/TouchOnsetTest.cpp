// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The first-frame touch-down gate: the noise floor it learns from untouched
// frames, and the frames it lets touch at once.
#include "TouchOnset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kLow = 9.0f;

// n untouched frames with the given heights on both lines.
void learnFrames(TouchOnset& onset, int n, float heightA, float heightB) {
    for (int i = 0; i < n; ++i) {
        onset.Offer(0, 5, heightA, kLow);
        onset.Offer(1, 7, heightB, kLow);
        onset.LearnQuiet();
    }
}

bool clear(TouchOnset& onset, float a, float b, int indexA = 10, int indexB = 10) {
    onset.Offer(0, indexA, a, kLow);
    onset.Offer(1, indexB, b, kLow);
    return onset.IsClear();
}

}  // namespace

TEST(TouchOnset, FloorIsTheMeanThenASlowAverage) {
    TouchOnset onset;
    onset.Configure(2.5f);
    learnFrames(onset, 10, 4.0f, 2.0f);
    learnFrames(onset, 10, 6.0f, 3.0f);
    EXPECT_FLOAT_EQ(onset.GetFloor(0), 5.0f);  // the mean of the first frames
    EXPECT_FLOAT_EQ(onset.GetFloor(1), 2.5f);
    learnFrames(onset, 44, 5.0f, 2.5f);  // 64 frames learned
    // From then on each frame moves the floor by 1/64 of its difference.
    learnFrames(onset, 1, 6.0f, 2.5f);
    EXPECT_FLOAT_EQ(onset.GetFloor(0), 5.0f + 1.0f / 64.0f);
}

TEST(TouchOnset, AFingerDoesNotLiftTheFloor) {
    TouchOnset onset;
    onset.Configure(2.5f);
    learnFrames(onset, 64, 3.0f, 3.0f);
    // A frame of 33 (a finger's first frame that did not touch) counts as
    // the threshold, the higher of it and twice the floor.
    learnFrames(onset, 1, 33.0f, 33.0f);
    EXPECT_FLOAT_EQ(onset.GetFloor(0), 3.0f + (kLow - 3.0f) / 64.0f);
    // Loud noise raises the floor up to twice itself per frame, above the threshold.
    TouchOnset loud;
    loud.Configure(2.5f);
    learnFrames(loud, 64, 10.0f, 10.0f);
    learnFrames(loud, 1, 40.0f, 40.0f);
    EXPECT_FLOAT_EQ(loud.GetFloor(1), 10.0f + 10.0f / 64.0f);
}

TEST(TouchOnset, GateOpensOnlyWhenBothLinesStandClear) {
    TouchOnset onset;
    onset.Configure(2.5f);
    learnFrames(onset, TouchOnset::kUsableFrames - 1, 4.0f, 3.0f);
    EXPECT_FALSE(clear(onset, 30.0f, 30.0f)) << "floor not learned yet";
    learnFrames(onset, 1, 4.0f, 3.0f);
    // Floors 4 and 3: bars 10 and 7.5, strictly above.
    const struct {
        float a, b;
        bool clear;
    } cases[] = {
        {30.0f, 30.0f, true}, {10.5f, 7.6f, true}, {10.0f, 30.0f, false},
        {30.0f, 7.5f, false}, {9.0f, 9.0f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(clear(onset, c.a, c.b), c.clear) << c.a << " " << c.b;
    EXPECT_FALSE(clear(onset, 30.0f, 30.0f, -1, 10)) << "a line without a peak";
}

TEST(TouchOnset, OffForZeroNegativeOrNaNAndKeepsWhatItLearned) {
    TouchOnset onset;
    onset.Configure(2.5f);
    learnFrames(onset, 64, 4.0f, 4.0f);
    for (float factor : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        onset.Configure(factor);
        EXPECT_FALSE(onset.IsEnabled()) << factor;
        EXPECT_FALSE(clear(onset, 30.0f, 30.0f)) << factor;
    }
    onset.Configure(2.5f);
    EXPECT_TRUE(clear(onset, 30.0f, 30.0f));
}

TEST(TouchOnset, FramesWithoutAPeakTeachNothing) {
    TouchOnset onset;
    onset.Configure(2.5f);
    learnFrames(onset, 64, 4.0f, 4.0f);
    for (int i = 0; i < 100; ++i) {
        onset.Offer(0, -1, 0.0f, kLow);
        onset.Offer(1, -1, 0.0f, kLow);
        onset.LearnQuiet();
    }
    EXPECT_FLOAT_EQ(onset.GetFloor(0), 4.0f);
    EXPECT_FLOAT_EQ(onset.GetFloor(1), 4.0f);
}
