// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Line.h"
#include "LineManager.h"
#include "Point.h"
#include "TrackingFixtures.h"

namespace {

using tracking_test::feed;
using tracking_test::finger;

TEST(Line, Constants) {
    // The threshold is checked as a float and again after widening to double, because the widened
    // value, slightly above 0.1, is the one distances are compared with.
    EXPECT_EQ(Line::INSERTTHRESHOLD, 0.1f);
    EXPECT_NEAR(static_cast<double>(Line::INSERTTHRESHOLD), 0.100000001490116, 1e-15);
    // Compared exactly, since ScoreFigures recomputes IW bit for bit from this same eight-digit
    // literal.
    EXPECT_EQ(Line::WEIGHTS_CONSTANT, 1.7071068);
    EXPECT_NEAR(Line::DENOISE_RADIUS, 0.0700000010430812, 1e-16);
}

TEST(Line, NewTrack) {
    Line t;
    EXPECT_EQ(t.getLength(), 0);
    EXPECT_EQ(t.getPos(), 0);
    // These are the limits a track has before configureNumDiscardDots is called; clear does not
    // bring them back.
    EXPECT_EQ(t.getNumDiscardDots(), 6);
    EXPECT_EQ(t.getNumBreakPoints(), 4);
    EXPECT_EQ(t.getReadyCount(), 0);
    EXPECT_EQ(t.getCleanCount(), 0);
    EXPECT_FALSE(t.getReady());
    EXPECT_TRUE(t.isClear());  // an empty track is always clear
    // Starting at 2 means no steps are left to wait out, so the first move past the direction
    // threshold can set a direction at once.
    EXPECT_EQ(t.getDirection().getStepnum(), 2);
    // A held point of all zeros with state 0 stands for no jump waiting to be confirmed.
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(t.getPoint(127), 0.0, 0.0, 0);
}

// getPos is the slot the next insert will write, so prePos is the newest point's slot. At position
// 0 it must wrap to 127 rather than become -1.
TEST(Line, RingPositions) {
    Line t;
    EXPECT_EQ(t.prePos(), 127);
    EXPECT_EQ(t.nextPos(), 1);
    feed(t, {finger(0.5, 0.5)});
    EXPECT_EQ(t.prePos(), 0);
    EXPECT_EQ(t.nextPos(), 2);
}

// The length stops at the ring's 128 slots while the position goes on round: after 129 inserts it
// is 129 mod 128 = 1.
TEST(Line, RingWrapsAfter128Points) {
    Line t;
    Point last;
    for (int i = 0; i < 129; ++i) {
        // Steps of 0.005 stay far below the insert threshold, so each point is stored and none is
        // held as a jump.
        Point p = finger(0.1 + 0.005 * i, 0.3);
        t.insert(p);
        ASSERT_EQ(p.state, 2) << "insert " << i;
        last = p;
    }
    EXPECT_EQ(t.getLength(), 128);
    EXPECT_EQ(t.getPos(), 1);
    EXPECT_POINT_EQ(t.getPoint(0), last.x, last.y, 2);  // the 129th overwrote slot 0
    EXPECT_POINT_EQ(t.getLastPoint(), last.x, last.y, 2);
    // Slot 1 still has the second point, now the oldest one in the ring.
    EXPECT_DOUBLE_EQ(t.getPoint(1).x, 0.1 + 0.005 * 1);
}

// clear leaves old points in the ring, so insert has to go by the length, not by what the slots
// contain. Otherwise a new touch far from the previous one would be held back as a jump.
TEST(Line, FirstInsertIsAlwaysStored) {
    Line t;
    feed(t, {finger(0.1, 0.1), finger(0.12, 0.1)});
    t.clear();
    Point far = finger(0.6, 0.6);  // 0.5 or more from anything the ring held
    t.insert(far);
    EXPECT_EQ(far.state, 2);
    EXPECT_EQ(t.getLength(), 1);
    EXPECT_POINT_EQ(t.getLastPoint(), 0.6, 0.6, 2);
    // The first point becomes the direction's prepoint, but a single point gives no direction yet.
    EXPECT_POINT_EQ(t.getDirection().getPrepoint(), 0.6, 0.6, 2);
    EXPECT_POINT_EQ(t.getDirection().getDirection(), 0.0, 0.0, 0);
}

// The threshold is the float 0.1 widened: a double distance of exactly 0.1
// lies below it; one just above 0.100000001490116 is a jump.
TEST(Line, InsertThresholdIsTheWidenedFloat) {
    struct Case {
        double dx;
        bool stored;
    };
    const Case cases[] = {
        {0.1, true},
        {0.1000000014, true},
        {0.1000000016, false},
        {0.2, false},
    };
    for (const Case& c : cases) {
        Line t;
        // Starting at the origin makes the distance equal to dx itself, without the rounding that
        // subtracting two nonzero coordinates could add.
        feed(t, {finger(0.0, 0.0)});
        Point p = finger(c.dx, 0.0);
        // Confirms that the distance comes out as exactly the double 0.1, so that this case tests
        // the comparison and not a rounding error.
        if (c.dx == 0.1) {
            ASSERT_EQ(t.Distance(p), 0.1);
        }
        t.insert(p);
        EXPECT_EQ(t.getLength(), c.stored ? 2 : 1) << c.dx;
        EXPECT_EQ(p.state, c.stored ? 2 : 0) << c.dx;
    }
}

TEST(Line, InsertMakesReadyAndResetsClean) {
    Line t;
    feed(t, {finger(0.5, 0.5), finger(0.51, 0.5)});
    t.incClean();
    // With the count cleared and one clean step recorded, the checks below can only pass if the
    // jump's insert changes both counters.
    t.readyClear();
    EXPECT_FALSE(t.getReady());
    Point jump = finger(0.9, 0.9);
    t.insert(jump);  // held back, yet the track is ready again
    EXPECT_EQ(jump.state, 0);
    EXPECT_TRUE(t.getReady());
    // The count goes straight to the discard limit, 6 by default, instead of rising by one as with
    // readyinc.
    EXPECT_EQ(t.getReadyCount(), 6);
    EXPECT_EQ(t.getCleanCount(), 0);
}

// A jump is held back and reported as no touch; a second frame within the
// de-noising radius of it confirms it.
TEST(Line, JumpHeldThenConfirmed) {
    Line t;
    feed(t, {finger(0.15, 0.2), finger(0.2, 0.2)});
    const Point dirBefore = t.getDirection().getDirection();
    const int lengthBefore = t.getLength();

    // About 0.42 from the last stored point (0.2, 0.2), well over the threshold of 0.1.
    Point jump = finger(0.5, 0.5);
    t.insert(jump);
    EXPECT_EQ(jump.state, 0);
    EXPECT_EQ(t.getLength(), lengthBefore);
    EXPECT_POINT_EQ(t.getLastPoint(), 0.2, 0.2, 2);
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.5, 0.5, 2);

    // Still 0.44 from the last stored point, but only 0.02 from the held one, which is what lets
    // it in.
    Point confirm = finger(0.52, 0.5);
    t.insert(confirm);
    EXPECT_EQ(confirm.state, 2);
    // The length grows by one, not two: the confirming point is stored, while the held point never
    // enters the ring.
    EXPECT_EQ(t.getLength(), lengthBefore + 1);
    EXPECT_POINT_EQ(t.getLastPoint(), 0.52, 0.5, 2);
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.5, 0.5, 2);  // kept, not cleared
    const Point dirAfter = t.getDirection().getDirection();
    EXPECT_EQ(dirAfter.x, dirBefore.x);  // a confirmed jump does not turn the track
    EXPECT_EQ(dirAfter.y, dirBefore.y);

    Point ordinary = finger(0.54, 0.5);
    t.insert(ordinary);
    EXPECT_EQ(ordinary.state, 2);
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.0, 0.0, 0);  // an ordinary insert drops it
}

// There is room for one held point only. The second jump is about 0.42 from the first, outside the
// de-noising radius, so it confirms nothing and takes the first one's place.
TEST(Line, JumpElsewhereReplacesHeldPoint) {
    Line t;
    feed(t, {finger(0.15, 0.2), finger(0.2, 0.2)});
    Point first = finger(0.5, 0.5);
    Point second = finger(0.8, 0.8);
    t.insert(first);
    t.insert(second);
    EXPECT_EQ(first.state, 0);
    EXPECT_EQ(second.state, 0);
    EXPECT_EQ(t.getLength(), 2);
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.8, 0.8, 2);
}

// The radius is the float threshold widened times 0.7: just above the double
// 0.07 still confirms, just above 0.0700000010430812 does not.
TEST(Line, DenoiseRadiusIsWidenedThresholdTimesSeventenths) {
    struct Case {
        double dx;
        bool confirmed;
    };
    const Case cases[] = {{0.069, true}, {0.0700000005, true}, {0.0700000016, false}};
    for (const Case& c : cases) {
        Line t;
        feed(t, {finger(0.5, 0.5)});
        // The held jump sits at the origin, so dx is the next point's distance from it. That next
        // point is still over 0.6 from the track, which leaves the radius alone to decide.
        Point jump = finger(0.0, 0.0);
        t.insert(jump);
        Point next = finger(c.dx, 0.0);
        t.insert(next);
        EXPECT_EQ(next.state, c.confirmed ? 2 : 0) << c.dx;
        EXPECT_EQ(t.getLength(), c.confirmed ? 2 : 1) << c.dx;
    }
}

// A NaN distance makes each ordered comparison false, so insert must ask whether a point is near
// enough to store. Asking whether it is too far would let the NaN into the ring, and later
// distances from it would be NaN as well.
TEST(Line, NaNCandidateIsAJump) {
    Line t;
    feed(t, {finger(0.5, 0.5)});
    Point p = finger(std::numeric_limits<double>::quiet_NaN(), 0.5);
    t.insert(p);
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ(t.getLength(), 1);
}

// samelineinsert uses the same jump limit but has no second chance: a refused point gets state 0,
// is not remembered, and leaves a point already held by insert as it was.
TEST(Line, SameLineInsertRefusesJumps) {
    Line t;
    feed(t, {finger(0.15, 0.2), finger(0.2, 0.2)});
    Point held = finger(0.5, 0.5);
    t.insert(held);  // a jump held by the ordinary rule

    Point p = finger(0.4, 0.2);  // 0.2 away
    t.samelineinsert(p);
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ(t.getLength(), 2);
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.5, 0.5, 2);  // no de-noising here
    // The step count falls to 0 even though the point was refused, so the direction is frozen
    // either way.
    EXPECT_EQ(t.getDirection().getStepnum(), 0);
    EXPECT_TRUE(t.getReady());

    // With nothing stored there is no distance to judge by, so an empty track takes the point,
    // just as insert does.
    Line empty;
    Point q = finger(0.4, 0.2);
    empty.samelineinsert(q);
    EXPECT_EQ(q.state, 2);
    EXPECT_EQ(empty.getLength(), 1);
    EXPECT_POINT_EQ(empty.getLastPoint(), 0.4, 0.2, 2);
}

TEST(Line, SameLineInsertStoresWithoutTurningAndFreezesDirection) {
    Line t;
    feed(t, {finger(0.2, 0.5), finger(0.25, 0.5)});  // direction (1, 0)
    Point held = finger(0.6, 0.6);
    t.insert(held);
    // Straight up by 0.05 from the last point: near enough to store, and far enough to have turned
    // the track had this been an ordinary insert.
    Point p = finger(0.25, 0.55);
    t.samelineinsert(p);
    EXPECT_EQ(p.state, 2);
    EXPECT_EQ(t.getLength(), 3);
    EXPECT_POINT_EQ(t.getLastPoint(), 0.25, 0.55, 2);
    // Storing a point drops the held jump, unlike the refusal in the test above.
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(t.getDirection().getDirection(), 1.0, 0.0, 2);

    // The next two ordinary inserts only count; the third turns the track.
    feed(t, {finger(0.25, 0.6), finger(0.25, 0.65)});
    EXPECT_POINT_EQ(t.getDirection().getDirection(), 1.0, 0.0, 2);
    // Each of these steps is 0.05, above the direction threshold of 0.03, so it is the step count
    // alone that delayed the turn.
    feed(t, {finger(0.25, 0.7)});
    EXPECT_POINT_EQ(t.getDirection().getDirection(), 0.0, 1.0, 2);
}

// Readiness is checked before each increment, so counts 0 to 5 must read as not ready and 6, the
// default limit, as ready.
TEST(Line, ReadinessCounter) {
    Line t;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(t.getReady()) << i;
        t.readyinc();
    }
    EXPECT_TRUE(t.getReady());
    t.readyClear();
    EXPECT_FALSE(t.getReady());
}

// A track with fewer than two points is clear whatever its count. From the second point on it
// takes four incClean calls, the default break-point limit, to be clear again.
TEST(Line, CleanCounter) {
    Line t;
    feed(t, {finger(0.5, 0.5)});
    EXPECT_TRUE(t.isClear());  // one point
    feed(t, {finger(0.51, 0.5)});
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(t.isClear()) << i;
        t.incClean();
    }
    EXPECT_TRUE(t.isClear());
}

// Both limits are cut to whole numbers. The break points fit framesPerPoll / 20, so 60 gives 3
// while 12 gives 0.6 and ends as 0. Negative input is not clamped and yields negative limits.
TEST(Line, ConfigureFromFramesPerPoll) {
    struct Case {
        int framesPerPoll, discardDots, breakPoints;
    };
    const Case cases[] = {{200, 15, 10}, {100, 7, 5}, {60, 4, 3}, {12, 0, 0}, {-40, -3, -2}};
    for (const Case& c : cases) {
        Line t;
        t.configureNumDiscardDots(c.framesPerPoll);
        EXPECT_EQ(t.getNumDiscardDots(), c.discardDots) << c.framesPerPoll;
        EXPECT_EQ(t.getNumBreakPoints(), c.breakPoints) << c.framesPerPoll;
    }
}

// With both limits at 0, a count of 0 already reaches them, so not even readyClear can make the
// track unready.
TEST(Line, ZeroLimitsMakeEveryTrackReadyAndClear) {
    Line t;
    t.configureNumDiscardDots(12);
    EXPECT_TRUE(t.getReady());
    EXPECT_TRUE(t.isClear());
    // Three points rule out the shortcut for short tracks, so isClear has to come from the zero
    // limit.
    feed(t, {finger(0.5, 0.5), finger(0.51, 0.5), finger(0.52, 0.5)});
    t.readyClear();
    EXPECT_TRUE(t.getReady());
    EXPECT_TRUE(t.isClear());
}

TEST(Line, ClearKeepsLimitsAndRing) {
    Line t;
    // Gives 15 and 10, which differ from the defaults 6 and 4, so a clear that reset the limits
    // would show.
    t.configureNumDiscardDots(200);
    feed(t, {finger(0.2, 0.5), finger(0.25, 0.5)});
    Point held = finger(0.8, 0.8);
    t.insert(held);
    t.incClean();
    t.clear();
    EXPECT_EQ(t.getNumDiscardDots(), 15);
    EXPECT_EQ(t.getNumBreakPoints(), 10);
    EXPECT_EQ(t.getLength(), 0);
    EXPECT_EQ(t.getPos(), 0);
    EXPECT_EQ(t.getReadyCount(), 0);
    EXPECT_EQ(t.getCleanCount(), 0);
    EXPECT_POINT_EQ(t.getNoisePoint(), 0.0, 0.0, 0);
    EXPECT_EQ(t.getDirection().getStepnum(), 2);
    EXPECT_POINT_EQ(t.getDirection().getDirection(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(t.getPoint(1), 0.25, 0.5, 2);  // ring contents stay
}

// Score: D * (1.7071068 - cos theta).
TEST(Line, ScoreFigures) {
    Line t;
    feed(t, {finger(0.15, 0.5), finger(0.2, 0.5)});  // last (0.2, 0.5), direction (1, 0)
    // The scores below hold only for a track heading along (1, 0), so the test stops here if that
    // is not its direction.
    ASSERT_EQ(t.getDirection().getDirection().x, 1.0);
    struct Case {
        double x, y, iw;
    };
    const Case cases[] = {
        {0.25, 0.5, 0.03535534},  // straight ahead: 0.05 * 0.7071068
        {0.15, 0.5, 0.13535534},  // straight back:  0.05 * 2.7071068
        {0.2, 0.55, 0.08535534},  // to the side:    0.05 * 1.7071068
    };
    for (const Case& c : cases) {
        // The expected figures have eight decimals, so the tolerance is half a unit in the last
        // one.
        EXPECT_NEAR(t.IW(finger(c.x, c.y)), c.iw, 5e-9) << c.x << "," << c.y;
    }
    // Rounding: the eight-digit constant, the product rounded to double, then the difference.
    for (const Case& c : cases) {
        const Point p = finger(c.x, c.y);
        EXPECT_EQ(t.IW(p), t.Distance(p) * 1.7071068 - t.InnerProduct(p));
    }
    EXPECT_NEAR(t.InnerProduct(finger(0.25, 0.5)), 0.05, 1e-15);
    EXPECT_NEAR(t.Distance(finger(0.2, 0.55)), 0.05, 1e-15);

    Line fresh;  // one point, no direction: every candidate costs 1.7071068 * D
    feed(fresh, {finger(0.2, 0.5)});
    // Without a direction the inner product is 0, so a point ahead and one behind cost the same.
    EXPECT_EQ(fresh.InnerProduct(finger(0.25, 0.5)), 0.0);
    EXPECT_NEAR(fresh.IW(finger(0.25, 0.5)), 0.08535534, 5e-9);
    EXPECT_NEAR(fresh.IW(finger(0.15, 0.5)), 0.08535534, 5e-9);
}

// The instance outlives the test, and configure changes it for good. The default limits must
// therefore be read before configure(100), and later tests in the same process find 7 and 5.
TEST(LineManager, SingletonOwnsTwoTracks) {
    LineManager* m = LineManager::getInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(LineManager::getInstance(), m);
    EXPECT_NE(m->getLine1(), m->getLine2());
    EXPECT_EQ(m->getLine1(), LineManager::getInstance()->getLine1());
    EXPECT_EQ(m->getLine1()->getNumDiscardDots(), 6);
    EXPECT_EQ(m->getLine2()->getNumBreakPoints(), 4);

    m->configure(100);
    for (Line* t : {m->getLine1(), m->getLine2()}) {
        EXPECT_EQ(t->getNumDiscardDots(), 7);
        EXPECT_EQ(t->getNumBreakPoints(), 5);
    }
}

}  // namespace
