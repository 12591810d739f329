// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseWidthMap.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Zones of a 36-sample line sit every 5 samples: 0, 5, ..., 35.
constexpr int kCount = 36;

}  // namespace

TEST(PulseWidthMap, KnowsNothingBeforeTheFirstLesson) {
    PulseWidthMap map;
    EXPECT_EQ(map.At(0.0, kCount), 0.0);
    EXPECT_EQ(map.At(17.3, kCount), 0.0);
}

TEST(PulseWidthMap, TakesTheFirstLessonEverywhere) {
    PulseWidthMap map;
    map.Learn(10.0, kCount, 1.3);  // on zone 2
    for (double position : {0.0, 9.0, 10.0, 22.5, 35.0}) {
        EXPECT_DOUBLE_EQ(map.At(position, kCount), 1.3) << position;
    }
}

TEST(PulseWidthMap, InterpolatesBetweenZonesAndKeepsRegionsApart) {
    PulseWidthMap map;
    map.Learn(0.0, kCount, 0.8);   // zone 0
    map.Learn(35.0, kCount, 1.6);  // zone 7
    struct Case {
        double position, sigma;
    };
    // Zones 1 to 3 take zone 0's width (the nearer), 4 to 6 zone 7's.
    const Case cases[] = {{0.0, 0.8},  {2.5, 0.8},  {15.0, 0.8}, {17.5, 1.2},
                          {20.0, 1.6}, {35.0, 1.6}, {-3.0, 0.8}, {40.0, 1.6}};
    for (const Case& c : cases)
        EXPECT_NEAR(map.At(c.position, kCount), c.sigma, 1e-12) << c.position;
}

TEST(PulseWidthMap, AveragesTheFirstLessonsThenFollowsSlowly) {
    PulseWidthMap map;
    // On zone 3 exactly: the neighbour's interpolation weight is 0.
    map.Learn(15.0, kCount, 1.0);
    map.Learn(15.0, kCount, 2.0);
    map.Learn(15.0, kCount, 3.0);
    EXPECT_NEAR(map.At(15.0, kCount), 2.0, 1e-12) << "mean of the first three";
    for (int i = 0; i < 29; ++i) map.Learn(15.0, kCount, 2.0);
    // From the 32nd lesson on each moves 1/32 of the way.
    map.Learn(15.0, kCount, 5.2);
    EXPECT_NEAR(map.At(15.0, kCount), 2.0 + 3.2 / 32.0, 1e-12);
}

TEST(PulseWidthMap, IgnoresWidthsThatAreNotPositive) {
    PulseWidthMap map;
    map.Learn(15.0, kCount, 0.0);
    map.Learn(15.0, kCount, -1.0);
    map.Learn(15.0, kCount, std::numeric_limits<double>::quiet_NaN());
    map.Learn(15.0, kCount, std::numeric_limits<double>::infinity());
    EXPECT_EQ(map.At(15.0, kCount), 0.0);
    map.Learn(15.0, kCount, 1.1);
    map.Reset();
    EXPECT_EQ(map.At(15.0, kCount), 0.0) << "after Reset";
}
