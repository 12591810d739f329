// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "DspDualPeak.h"

namespace {

// Figures for the peak finder are known to six decimals: a result matches
// when it rounds to the same six decimals.
constexpr double kSixDecimals = 5e-7;

struct Expected {
    int index;
    double pos;
    double value;
};

constexpr Expected kNone = {-1, 0.5, 0.0};

void ExpectPeak(const DspPeak& peak, const Expected& expected, const char* which) {
    EXPECT_EQ(peak.index, expected.index) << which;
    EXPECT_NEAR(peak.pos, expected.pos, kSixDecimals) << which;
    EXPECT_NEAR(peak.value, expected.value, kSixDecimals) << which;
}

void ExpectCleared(const DspPeak& peak, const char* which) {
    EXPECT_EQ(peak.index, -1) << which;
    EXPECT_EQ(peak.pos, 0.5f) << which;
    EXPECT_EQ(peak.value, 0.0f) << which;
}

class DspDualPeakTest : public ::testing::Test {
  protected:
    // Pushes the line as line A of a frame. The samples live in a buffer of
    // exactly the line's length, so a read past either end shows under the
    // sanitizers.
    void Push(const std::vector<float>& line) {
        buffer = line;
        finder.push(static_cast<int>(buffer.size()), 0, false, buffer.data());
    }

    DspDualPeak finder;
    std::vector<float> buffer;
};

struct LineCase {
    const char* name;
    std::vector<float> line;
    Expected primary;
    Expected secondary;
};

TEST_F(DspDualPeakTest, FindsAndCorrectsBothPeaks) {
    const LineCase cases[] = {
        {"interior peak, end sample 0 fails the edge fit",
         {0, 0, 1, 5, 2, 0, 0, 0},
         {3, 0.444883, 3.557117},
         kNone},
        {"second interior peak on a sample",
         {0, 0, 1, 5, 2, 0, 3, 0},
         {3, 0.444883, 3.557117},
         {6, 0.857143, 2.607729}},
        {"peak on the middle sample: only the outer correction",
         {0, 1, 2, 3, 4, 3, 2, 1, 0},
         {4, 0.5, 2.8},
         kNone},
        {"near-edge fit", {9, 4, 1, 0, 0, 0, 0, 0}, {0, 0.045757, 9.402903}, kNone},
        {"far-edge fit", {0, 0, 0, 0, 0, 1, 4, 9}, {7, 0.954179, 9.420978}, kNone},
        {"two-sample plateau peaks halfway",
         {0, 2, 4, 4, 1, 0, 0, 0},
         {2, 0.357143, 4.087973},
         kNone},
        {"plateau on the first two samples: edge and sample 1 at one position",
         {3, 3, 1, 0, 0, 0, 0, 0},
         {0, 0.071429, 3.920162},
         {1, 0.071429, 3.920162}},
        {"three-sample plateau", {0, 0, 0, 5, 5, 5, 0, 0}, kNone, kNone},
        {"flat zero line", {0, 0, 0, 0, 0, 0, 0, 0}, kNone, kNone},
        {"flat negative line", {-1, -1, -1, -1, -1, -1, -1, -1}, kNone, kNone},
        {"falling negative line", {-1, -2, -3, -4, -5, -6, -7, -8}, kNone, kNone},
        {"ends at 0.0001 are not fitted", {0.0001f, 0, 0, 0, 0, 0, 0, 0.0001f}, kNone, kNone},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Push(c.line);
        ExpectPeak(finder.GetPrimary(), c.primary, "primary");
        ExpectPeak(finder.GetSecondary(), c.secondary, "secondary");
    }
}

TEST_F(DspDualPeakTest, PlateauAtTheLineEndsReadsNoSamplePastTheLine) {
    // Three equal samples at the end: at sample count - 2 the right neighbour
    // equals the centre, and there is no sample beyond the line to look at.
    Push({0, 0, 0, 0, 0, 5, 5, 5});
    EXPECT_EQ(finder.GetPrimary().index, 7);  // the far edge, fitted half a sample in
    EXPECT_NEAR(finder.GetPrimary().pos, 6.5 / 7.0, kSixDecimals);
    ExpectCleared(finder.GetSecondary(), "secondary");

    // A two-sample plateau on the last two samples counts at count - 2 as the
    // secondary; the primary stays with the end, which it ties.
    Push({0, 0, 0, 0, 0, 0, 4, 4});
    EXPECT_EQ(finder.GetPrimary().index, 7);
    EXPECT_EQ(finder.GetSecondary().index, 6);
    EXPECT_EQ(finder.GetSecondary().pos, finder.GetPrimary().pos);
}

// The search covers every interior sample, the ones next to the ends too:
// a peak at sample 1 or at count - 2 is the primary, whatever the line length.
TEST_F(DspDualPeakTest, PeaksNextToEitherEndAreFoundAsPrimary) {
    for (int n : {8, 9, 20, 64}) {
        SCOPED_TRACE(n);
        std::vector<float> line(static_cast<std::size_t>(n), 0.0f);
        line[static_cast<std::size_t>(n - 3)] = 1.0f;
        line[static_cast<std::size_t>(n - 2)] = 5.0f;
        line[static_cast<std::size_t>(n - 1)] = 2.0f;
        Push(line);
        EXPECT_EQ(finder.GetPrimary().index, n - 2);
        EXPECT_GT(finder.GetPrimary().pos, (n - 2.5) / (n - 1));
        EXPECT_LT(finder.GetPrimary().pos, (n - 1.5) / (n - 1));

        std::reverse(line.begin(), line.end());
        Push(line);
        EXPECT_EQ(finder.GetPrimary().index, 1);
        EXPECT_GT(finder.GetPrimary().pos, 0.5 / (n - 1));
        EXPECT_LT(finder.GetPrimary().pos, 1.5 / (n - 1));
    }
}

// The two end samples seed the candidates; on a tie the last sample is the
// primary and the first the secondary, and only a first sample strictly
// above the last takes the primary.
TEST_F(DspDualPeakTest, EqualEndsMakeTheLastSamplePrimary) {
    struct Case {
        float first, last;
        int primary, secondary;
    };
    for (const Case& c :
         {Case{4.0f, 4.0f, 7, 0}, Case{4.001f, 4.0f, 0, 7}, Case{3.999f, 4.0f, 7, 0}}) {
        SCOPED_TRACE(testing::Message() << c.first << " / " << c.last);
        Push({c.first, 1, 0, 0, 0, 0, 1, c.last});
        EXPECT_EQ(finder.GetPrimary().index, c.primary);
        EXPECT_EQ(finder.GetSecondary().index, c.secondary);
    }
}

TEST_F(DspDualPeakTest, NegativeInteriorPeakIsStillFitted) {
    Push({-5, -3, -1, -3, -5, -6, -7, -8});
    EXPECT_EQ(finder.GetPrimary().index, 2);
    EXPECT_NEAR(finder.GetPrimary().pos, 2.0 / 7.0, kSixDecimals);
    EXPECT_LT(finder.GetPrimary().value, 0.0f);
    ExpectCleared(finder.GetSecondary(), "secondary");
}

TEST_F(DspDualPeakTest, NotANumberNeighbourKeepsTheEdgeFitInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Push({5, nan, 0, 0, 0, 0, 0, 0});
    // The offset falls back to the edge sample itself, heights uncorrected.
    ExpectPeak(finder.GetPrimary(), {0, 0.0, 5.0}, "primary");
    ExpectCleared(finder.GetSecondary(), "secondary");
}

TEST_F(DspDualPeakTest, LinesOfFiveSamplesOrFewerAreDropped) {
    std::vector<float> line = {0, 1, 5, 1, 0, 0};

    finder.push(6, 1, true, line.data());
    EXPECT_EQ(finder.GetForwardedLines(), 1u);
    EXPECT_EQ(finder.GetPrimary().index, 2);
    EXPECT_NEAR(finder.GetPrimary().pos, 0.4, kSixDecimals);

    // Same samples, one fewer: the earlier results are cleared and the sense
    // stage is not called.
    finder.push(5, 1, true, line.data());
    EXPECT_EQ(finder.GetForwardedLines(), 1u);
    ExpectCleared(finder.GetPrimary(), "primary");
    ExpectCleared(finder.GetSecondary(), "secondary");

    finder.push(6, 1, true, nullptr);
    EXPECT_EQ(finder.GetForwardedLines(), 1u);
    ExpectCleared(finder.GetPrimary(), "primary");

    // A line without any fitted peak still reaches the sense stage.
    std::vector<float> flat(6, 0.0f);
    finder.push(6, 0, false, flat.data());
    EXPECT_EQ(finder.GetForwardedLines(), 2u);
    ExpectCleared(finder.GetPrimary(), "primary");
}

TEST(DspDualPeakClamp, LimitsRoundsAndSendsNaNToTheLowerBound) {
    struct Case {
        double x, lo, hi;
        float expected;
    };
    const Case cases[] = {
        {0.1, 0.0, 1.0, 0.1f},  // inside: rounded to float
        {0.0, 0.0, 1.0, 0.0f},  // on the bounds
        {1.0, 0.0, 1.0, 1.0f},
        {1.5, 0.0, 1.0, 1.0f},     // above
        {-0.7, -0.5, 0.0, -0.5f},  // below
        {std::numeric_limits<double>::quiet_NaN(), -0.5, 0.5, -0.5f},
        {std::numeric_limits<double>::infinity(), -0.5, 0.5, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DspDualPeak::CLAMP(c.x, c.lo, c.hi), c.expected) << c.x;
    }
}

TEST(DspDualPeakFits, EdgeFitsChangeNothingWhenTheEdgeIsTooLow) {
    DspDualPeak finder;
    float pos = 0.25f;
    float value = 7.0f;
    EXPECT_FALSE(finder.NearEdge(8, 0, 0.0001f, 1.0f, pos, value));
    EXPECT_FALSE(finder.FarEdge(8, 7, 1.0f, -3.0f, pos, value));
    EXPECT_EQ(pos, 0.25f);
    EXPECT_EQ(value, 7.0f);
    EXPECT_TRUE(finder.NearEdge(8, 0, 0.00011f, 0.0f, pos, value));
    EXPECT_EQ(pos, 0.0f);
}

TEST(DspDualPeakFits, FlatTopGivesAFiniteOffset) {
    DspDualPeak finder;
    float pos = 0.0f;
    float value = 0.0f;
    // Zero curvature: the slope alone would push the vertex to infinity.
    EXPECT_TRUE(finder.FitQuadraticInner(8, 3, 1.0f, 1.0f, 1.0f, pos, value));
    EXPECT_NEAR(pos, 3.0 / 7.0, kSixDecimals);
    EXPECT_TRUE(finder.FitQuadraticInner(8, 3, 0.0f, 1.0f, 2.0f, pos, value));
    EXPECT_NEAR(pos, 3.5 / 7.0, kSixDecimals);  // offset limited to half a sample
    EXPECT_FLOAT_EQ(value, 1.4f);
}

}  // namespace
