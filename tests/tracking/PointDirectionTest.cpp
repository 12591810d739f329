// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Direction.h"
#include "Point.h"
#include "TrackingFixtures.h"

namespace {

using tracking_test::finger;

TEST(Point, DefaultClearSetCopy) {
    Point p;
    EXPECT_POINT_EQ(p, 0.0, 0.0, 0);
    p.set(0.3, 0.7, 2);
    EXPECT_POINT_EQ(p, 0.3, 0.7, 2);
    p.setX(0.4);
    EXPECT_POINT_EQ(p, 0.4, 0.7, 2);
    p.setY(0.1);
    p.setState(0);
    EXPECT_POINT_EQ(p, 0.4, 0.1, 0);

    Point other(0.9, 0.8, 2);
    p.copy(other);
    EXPECT_POINT_EQ(p, 0.9, 0.8, 2);  // state is copied too
    p.clear();
    EXPECT_POINT_EQ(p, 0.0, 0.0, 0);
}

TEST(Point, Distance) {
    const Point p(0.25, 0.75, 2);
    Point copy;
    copy.copy(p);
    EXPECT_EQ(p.distance(p), 0.0);
    EXPECT_EQ(p.distance(copy), 0.0);
    // The sides are 0.3 and 0.4, so the distance is 0.5. Swapping the points must not change it.
    EXPECT_DOUBLE_EQ(Point(0.1, 0.2, 0).distance(Point(0.4, 0.6, 0)), 0.5);
    EXPECT_DOUBLE_EQ(Point(0.4, 0.6, 0).distance(Point(0.1, 0.2, 0)), 0.5);
    // NaN has to pass through to the result, because the threshold checks built on distance rely
    // on it comparing false.
    EXPECT_TRUE(std::isnan(p.distance(Point(std::nan(""), 0.5, 2))));
}

TEST(Direction, NewAndClearedState) {
    Direction d;
    EXPECT_EQ(d.getStepnum(), 2);
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.0, 0.0, 0);

    d.setPrepoint(finger(0.2, 0.2));
    d.changeDirection(finger(0.2, 0.3));
    // Brings the step count down to 0 first, so that finding 2 after clear proves it was reset and
    // not merely left alone.
    d.stepnumClear();
    d.clear();
    EXPECT_EQ(d.getStepnum(), 2);
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.0, 0.0, 0);
}

TEST(Direction, SetPrepointKeepsDirectionAndStep) {
    Direction d;
    d.setPrepoint(finger(0.2, 0.2));
    d.changeDirection(finger(0.2, 0.25));
    d.stepnumClear();
    // The new prepoint's state 0 is kept as given, and the jump to (0.6, 0.6) does not count as a
    // move.
    d.setPrepoint(Point(0.6, 0.6, 0));
    EXPECT_POINT_EQ(d.getPrepoint(), 0.6, 0.6, 0);
    EXPECT_EQ(d.getStepnum(), 0);
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 1.0, 2);
}

TEST(Direction, MoveBeyondThresholdSetsUnitVector) {
    Direction d;
    d.setPrepoint(finger(0.2, 0.5));
    d.changeDirection(finger(0.25, 0.5));
    EXPECT_POINT_EQ(d.getDirection(), 1.0, 0.0, 2);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.25, 0.5, 2);
    // The count rests at 2 and does not go on rising with further moves.
    EXPECT_EQ(d.getStepnum(), 2);

    d.changeDirection(finger(0.28, 0.54));  // 0.05 along (0.6, 0.8)
    const Point dir = d.getDirection();
    EXPECT_NEAR(dir.x, 0.6, 1e-12);
    EXPECT_NEAR(dir.y, 0.8, 1e-12);
    EXPECT_NEAR(std::hypot(dir.x, dir.y), 1.0, 1e-15);
}

// A move has to be longer than the threshold, not equal to it. Starting from the origin keeps the
// distance free of rounding, and the assertion stops the test if it is not exactly the threshold.
TEST(Direction, MoveOfExactlyThresholdChangesNothing) {
    Direction d;
    d.setPrepoint(finger(0.0, 0.0));
    const Point p = finger(0.03, 0.0);
    ASSERT_EQ(d.getPrepoint().distance(p), Direction::DIS_THRESHOLD);
    d.changeDirection(p);
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.0, 0.0, 2);
    EXPECT_EQ(d.getStepnum(), 2);
}

// The prepoint stays put until a move counts, so slow motion adds up. The last step here is only
// 0.028 long, below the threshold of 0.03; if the prepoint followed each call, such steps would
// never set a direction.
TEST(Direction, SmallMovesAccumulateFromPrepoint) {
    Direction d;
    d.setPrepoint(finger(0.2, 0.2));
    d.changeDirection(finger(0.22, 0.2));  // 0.02: held
    EXPECT_POINT_EQ(d.getPrepoint(), 0.2, 0.2, 2);
    d.changeDirection(finger(0.22, 0.22));  // still within 0.03 of (0.2, 0.2)
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 0.0, 0);
    d.changeDirection(finger(0.24, 0.24));  // 0.0566 from the prepoint: whole move counts
    const Point dir = d.getDirection();
    EXPECT_NEAR(dir.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(dir.y, std::sqrt(0.5), 1e-12);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.24, 0.24, 2);
}

// After stepnumClear the next two calls only count; the third measures from
// the prepoint that was in force before them.
TEST(Direction, StepnumClearThenThreeMoves) {
    Direction d;
    d.setPrepoint(finger(0.2, 0.2));
    d.changeDirection(finger(0.2, 0.25));  // direction (0, 1), prepoint (0.2, 0.25)
    d.stepnumClear();
    EXPECT_EQ(d.getStepnum(), 0);

    // At 0.05 this move is long enough to turn the direction, but with the count at 0 it only
    // raises the count to 1.
    d.changeDirection(finger(0.25, 0.25));
    EXPECT_EQ(d.getStepnum(), 1);
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 1.0, 2);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.2, 0.25, 2);

    d.changeDirection(finger(0.30, 0.25));
    EXPECT_EQ(d.getStepnum(), 2);
    EXPECT_POINT_EQ(d.getDirection(), 0.0, 1.0, 2);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.2, 0.25, 2);

    d.changeDirection(finger(0.35, 0.25));  // 0.15 from (0.2, 0.25)
    EXPECT_EQ(d.getStepnum(), 2);
    EXPECT_POINT_EQ(d.getDirection(), 1.0, 0.0, 2);
    EXPECT_POINT_EQ(d.getPrepoint(), 0.35, 0.25, 2);
}

// Same as above with the third point off the axis: only a measurement from
// the old prepoint (not from the second point) gives (0.15, 0.05) / |.|.
TEST(Direction, StepnumClearMeasuresThirdMoveFromOldPrepoint) {
    Direction d;
    d.setPrepoint(finger(0.2, 0.25));
    d.stepnumClear();
    d.changeDirection(finger(0.25, 0.25));
    d.changeDirection(finger(0.30, 0.25));
    // From the old prepoint (0.2, 0.25) the move is (0.15, 0.05), a unit vector of about (0.949,
    // 0.316). Measured from (0.30, 0.25) it would be (0.05, 0.05), giving about 0.707 for both
    // parts.
    d.changeDirection(finger(0.35, 0.30));
    const Point dir = d.getDirection();
    const double len = std::hypot(0.15, 0.05);
    EXPECT_NEAR(dir.x, 0.15 / len, 1e-12);
    EXPECT_NEAR(dir.y, 0.05 / len, 1e-12);
}

// A NaN distance is never greater than the threshold, so neither direction nor prepoint changes.
// If NaN did reach the prepoint, each later distance would be NaN too and the direction could not
// turn again until the prepoint was replaced.
TEST(Direction, NaNNeverUpdatesOnlyCounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Direction d;
    d.setPrepoint(finger(0.2, 0.2));
    d.changeDirection(finger(0.2, 0.25));
    d.stepnumClear();
    // Counting happens before any distance is looked at, so the NaN calls still use up the two
    // waiting steps and then stay at 2.
    const int expectedSteps[] = {1, 2, 2, 2};
    for (int expected : expectedSteps) {
        d.changeDirection(finger(nan, 0.9));
        EXPECT_EQ(d.getStepnum(), expected);
        EXPECT_POINT_EQ(d.getDirection(), 0.0, 1.0, 2);
        EXPECT_POINT_EQ(d.getPrepoint(), 0.2, 0.25, 2);
    }
}

TEST(Direction, GetDirectionReturnsACopy) {
    Direction d;
    d.setPrepoint(finger(0.2, 0.5));
    d.changeDirection(finger(0.25, 0.5));
    Point dir = d.getDirection();
    // Changing the returned point must not reach the stored direction, or a caller could turn the
    // track by accident.
    dir.set(0.0, -1.0, 0);
    EXPECT_POINT_EQ(d.getDirection(), 1.0, 0.0, 2);
}

}  // namespace
