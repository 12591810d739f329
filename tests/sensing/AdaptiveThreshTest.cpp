// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "AdaptiveThresh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

DspPeak peak(float value) {
    DspPeak p;
    p.Set(10, 0.5f, value);
    return p;
}

// Offers n peaks of the given heights on line A and on line B, alternating as
// the frames do.
void feed(AdaptiveThresh& thresh, int n, float valueA, float valueB, float threshold) {
    for (int i = 0; i < n; ++i) {
        thresh.push(false, peak(valueA), threshold);
        thresh.push(true, peak(valueB), threshold);
    }
}

}  // namespace

TEST(AdaptiveThresh, StartsAtOneAndLearning) {
    AdaptiveThresh thresh;
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.0f);
    EXPECT_TRUE(thresh.IsLearning());
}

struct RatioCase {
    float valueA;
    float valueB;
    float expected;
};

void PrintTo(const RatioCase& c, std::ostream* out) {
    *out << c.valueB << " / " << c.valueA << " -> " << c.expected;
}

class AdaptiveThreshRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(AdaptiveThreshRatio, LearnsTheClampedRatioAfterFiftyPeaksPerLine) {
    const RatioCase c = GetParam();
    AdaptiveThresh thresh;
    feed(thresh, 49, c.valueA, c.valueB, 10.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.0f);  // 49 per line is not enough
    feed(thresh, 1, c.valueA, c.valueB, 10.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), c.expected);
    EXPECT_FALSE(thresh.IsLearning());
    // Learning is over: further peaks change nothing.
    feed(thresh, 60, 20.0f, 11.0f, 10.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Ratios, AdaptiveThreshRatio,
                         ::testing::Values(RatioCase{12.5f, 15.0f, 1.2f},    // 1.2 kept
                                           RatioCase{20.0f, 22.0f, 1.1f},    // 1.1 kept
                                           RatioCase{12.0f, 24.0f, 1.3f},    // 2.0 clamped
                                           RatioCase{24.0f, 12.0f, 0.7f},    // 0.5 clamped
                                           RatioCase{20.0f, 26.0f, 1.3f},    // exactly 1.3
                                           RatioCase{20.0f, 14.0f, 0.7f}));  // exactly 0.7

TEST(AdaptiveThresh, ValueEqualToThresholdIsNotCollected) {
    AdaptiveThresh thresh;
    feed(thresh, 50, 10.0f, 10.0f, 10.0f);
    EXPECT_EQ(thresh.GetCountA(), 0);
    EXPECT_EQ(thresh.GetCountB(), 0);
    feed(thresh, 1, 10.001f, 10.001f, 10.0f);
    EXPECT_EQ(thresh.GetCountA(), 1);
    EXPECT_EQ(thresh.GetCountB(), 1);
}

TEST(AdaptiveThresh, FullLineWaitsForTheOther) {
    AdaptiveThresh thresh;
    for (int i = 0; i < 50; ++i) thresh.push(false, peak(12.0f), 10.0f);
    for (int i = 0; i < 30; ++i) thresh.push(false, peak(30.0f), 10.0f);
    EXPECT_EQ(thresh.GetCountA(), 50);
    EXPECT_TRUE(thresh.IsLearning());
    // Only the first 50 line-A values count: 750 / 600.
    for (int i = 0; i < 50; ++i) thresh.push(true, peak(15.0f), 10.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.25f);
    EXPECT_FALSE(thresh.IsLearning());
}

// The mirror of the test above: line B full first. Its cap holds at 50 too,
// so learning ends once line A has its 50: 600 / 750.
TEST(AdaptiveThresh, FullLineBWaitsForLineA) {
    AdaptiveThresh thresh;
    for (int i = 0; i < 50; ++i) thresh.push(true, peak(12.0f), 10.0f);
    for (int i = 0; i < 30; ++i) thresh.push(true, peak(30.0f), 10.0f);
    EXPECT_EQ(thresh.GetCountB(), 50);
    EXPECT_TRUE(thresh.IsLearning());
    for (int i = 0; i < 49; ++i) thresh.push(false, peak(15.0f), 10.0f);
    EXPECT_TRUE(thresh.IsLearning());
    thresh.push(false, peak(15.0f), 10.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 0.8f);
    EXPECT_FALSE(thresh.IsLearning());
}

TEST(AdaptiveThresh, NewIntegerThresholdRestartsAndKeepsOldCoefMeanwhile) {
    AdaptiveThresh thresh;
    feed(thresh, 50, 12.5f, 15.0f, 10.0f);
    ASSERT_FLOAT_EQ(thresh.getCoef(), 1.2f);

    // 10.7 truncates to the same integer: no restart.
    feed(thresh, 1, 12.5f, 15.0f, 10.7f);
    EXPECT_FALSE(thresh.IsLearning());

    feed(thresh, 30, 13.0f, 14.3f, 12.0f);
    EXPECT_TRUE(thresh.IsLearning());
    EXPECT_EQ(thresh.GetCountA(), 30);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.2f);
    // The new coefficient applies from the line-B push on which both reach 50.
    feed(thresh, 19, 13.0f, 14.3f, 12.0f);
    thresh.push(false, peak(13.0f), 12.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.2f);
    thresh.push(true, peak(14.3f), 12.0f);
    EXPECT_NEAR(thresh.getCoef(), 1.1f, 1e-5);
}

TEST(AdaptiveThresh, NanRatioEndsAtTheTop) {
    AdaptiveThresh thresh;
    // A negative threshold lets zero heights through: 0 / 0.
    feed(thresh, 50, 0.0f, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.3f);
}

TEST(AdaptiveThresh, HugeThresholdDoesNotOverflow) {
    AdaptiveThresh thresh;
    const float huge = static_cast<float>(std::numeric_limits<int>::max());  // 2^31
    feed(thresh, 3, 1.0f, 1.0f, huge);
    feed(thresh, 3, 1.0f, 1.0f, std::nanf(""));
    EXPECT_EQ(thresh.GetCountA(), 0);
    feed(thresh, 3, 1.0f, 1.0f, -huge);  // a new integer threshold: restarts, collects
    EXPECT_EQ(thresh.GetCountA(), 3);
    EXPECT_FLOAT_EQ(thresh.getCoef(), 1.0f);
}
