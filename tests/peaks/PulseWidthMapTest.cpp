// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseWidthMap.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Zones of a 36-sample line sit every 5 samples: 0, 5, ..., 35.
constexpr int kCount = 36;

}  // namespace

// An unlearned map answers exactly 0, on a zone (0.0) and between two zones (17.3) alike, so 0
// stands for a width not yet known.
TEST(PulseWidthMap, KnowsNothingBeforeTheFirstLesson) {
    PulseWidthMap map;
    EXPECT_EQ(map.At(0.0, kCount), 0.0);
    EXPECT_EQ(map.At(17.3, kCount), 0.0);
    EXPECT_EQ(map.InformationAt(17.3, kCount), 0.0);
    EXPECT_EQ(map.TypicalInformation(), 0.0);
}

TEST(PulseWidthMap, TakesTheFirstLessonEverywhere) {
    PulseWidthMap map;
    map.Learn(10.0, kCount, 1.3, 50.0);  // on zone 2
    // 9.0 and 22.5 are zones 1.8 and 4.5: equal answers there show that the neighbours on both
    // sides hold the lesson.
    for (double position : {0.0, 9.0, 10.0, 22.5, 35.0}) {
        EXPECT_DOUBLE_EQ(map.At(position, kCount), 1.3) << position;
        EXPECT_DOUBLE_EQ(map.InformationAt(position, kCount), 50.0) << position;
    }
}

TEST(PulseWidthMap, InterpolatesBetweenZonesAndKeepsRegionsApart) {
    PulseWidthMap map;
    map.Learn(0.0, kCount, 0.8, 1.0);   // zone 0
    map.Learn(35.0, kCount, 1.6, 1.0);  // zone 7
    struct Case {
        double position, sigma;
    };
    // Zones 1 to 3 take zone 0's width (the nearer), 4 to 6 zone 7's.
    const Case cases[] = {{0.0, 0.8},  {2.5, 0.8},  {15.0, 0.8}, {17.5, 1.2},
                          {20.0, 1.6}, {35.0, 1.6}, {-3.0, 0.8}, {40.0, 1.6}};
    // 17.5 is zone 3.5, halfway between the 0.8 of zone 3 and the 1.6 of zone 4, hence 1.2. -3.0
    // and 40.0 lie off the line and take the width of the nearer end zone.
    for (const Case& c : cases)
        EXPECT_NEAR(map.At(c.position, kCount), c.sigma, 1e-12) << c.position;
}

TEST(PulseWidthMap, KeepsTheInverseVarianceWeightedMeanOfItsLessons) {
    // On zone 3 exactly (the neighbour's interpolation weight is 0); each
    // lesson is (width, weight), the weight 1 / relative variance.
    struct Lesson {
        double sigma, weight;
    };
    struct Case {
        const char* what;
        double prior, priorWeight;
        std::vector<Lesson> lessons;
        double sigma, information;
    };
    // The expected width is the sum of weight * sigma over the sum of weights, a prior included:
    // (1 * 1 + 3 * 2) / 4 = 1.75. In the last case the prior enters once, (100 * 1 + 100 * 2 + 200
    // * 3) / 400 = 2.25; entering with both lessons it would give 2.0.
    const Case cases[] = {
        {"equal weights: the mean", 0.0, 0.0, {{1.0, 5.0}, {2.0, 5.0}, {3.0, 5.0}}, 2.0, 15.0},
        {"a lesson that tells three times as much counts three times",
         0.0,
         0.0,
         {{1.0, 1.0}, {2.0, 3.0}},
         1.75,
         4.0},
        {"an uninformative lesson hardly moves a well-known width",
         0.0,
         0.0,
         {{1.0, 1000.0}, {2.0, 1.0}},
         1.0 + 1.0 / 1001.0,
         1001.0},
        {"a prior counts as a lesson of its weight", 1.0, 100.0, {{2.0, 100.0}}, 1.5, 200.0},
        {"a prior without weight is no prior", 1.0, 0.0, {{2.0, 100.0}}, 2.0, 100.0},
        {"the prior is taken only by a zone with no lesson",
         1.0,
         100.0,
         {{2.0, 100.0}, {3.0, 200.0}},
         2.25,
         400.0},
    };
    for (const Case& c : cases) {
        PulseWidthMap map;
        for (const Lesson& l : c.lessons)
            map.Learn(15.0, kCount, l.sigma, l.weight, c.prior, c.priorWeight);
        EXPECT_NEAR(map.At(15.0, kCount), c.sigma, 1e-12) << c.what;
        EXPECT_NEAR(map.InformationIn(3), c.information, 1e-9) << c.what;
        // A prior adds to the information but not to the number of lessons.
        EXPECT_EQ(map.LessonsIn(3), static_cast<int>(c.lessons.size())) << c.what;
    }
}

TEST(PulseWidthMap, FollowsSlowlyOnceItsWidthIsKnown) {
    PulseWidthMap map;
    const double full = PulseWidthMap::kFullInformation;
    map.Learn(15.0, kCount, 2.0, 2.0 * full);
    EXPECT_DOUBLE_EQ(map.InformationIn(3), full) << "counted up to the full information";
    // From there each lesson moves its weight's share of the full information.
    map.Learn(15.0, kCount, 3.0, full / 4.0);
    // The known width weighs full and the lesson full / 4, so the width moves by (1/4) / (5/4) =
    // 1/5 of the way from 2.0 to 3.0. Without the cap it would move by 1/9.
    EXPECT_NEAR(map.At(15.0, kCount), 2.0 + 1.0 / 5.0, 1e-12);
    // A lesson between two zones teaches each its interpolation share.
    PulseWidthMap shared;
    shared.Learn(16.0, kCount, 1.0, 10.0);  // zone 3.2: shares 0.8 and 0.2
    EXPECT_NEAR(shared.InformationIn(3), 8.0, 1e-12);
    EXPECT_NEAR(shared.InformationIn(4), 2.0, 1e-12);
}

TEST(PulseWidthMap, IgnoresWidthsAndWeightsThatAreNotPositive) {
    PulseWidthMap map;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each bad value is tried as the width and as the weight, beside a good partner. NaN fails
    // ordered comparisons and infinity is above zero, so a plain "<= 0" test would let both
    // through.
    for (double bad : {0.0, -1.0, nan, inf}) {
        map.Learn(15.0, kCount, bad, 1.0);
        map.Learn(15.0, kCount, 1.0, bad);
    }
    EXPECT_EQ(map.At(15.0, kCount), 0.0);
    // A valid lesson gives Reset something to clear.
    map.Learn(15.0, kCount, 1.1, 1.0);
    map.Reset();
    EXPECT_EQ(map.At(15.0, kCount), 0.0) << "after Reset";
    EXPECT_EQ(map.InformationIn(3), 0.0) << "after Reset";
}
