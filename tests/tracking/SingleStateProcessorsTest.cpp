// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include "DualTouchState.h"
#include "Line.h"
#include "Point.h"
#include "StateNoFingerProcessor.h"
#include "StateOneFingerProcessor.h"
#include "TrackingFixtures.h"

namespace {

using tracking_test::feed;
using tracking_test::finger;

// Drives the no-finger and one-finger processors one frame at a time against real Line tracks,
// checking both the two reported points and what becomes of the tracks. Each fixture keeps one
// processor and two tracks for the whole test, and the clean and ready counters on the tracks
// carry over from frame to frame, so the number and order of frame() calls matter. feed() inserts
// into a track directly, which sets up a history without passing through the processor.
class NoFinger : public ::testing::Test {
  protected:
    void frame() {
        Point p(0.3, 0.4, 0);
        Point q(0.6, 0.7, 0);
        processor.process(p, q, &track1, &track2);
    }

    StateNoFingerProcessor processor;
    Line track1;
    Line track2;
};

// Reads the result through a DualTouchState reference, the same base type the dual-touch merge
// uses to call its processors.
TEST_F(NoFinger, ReportsCandidatesAsTheyAre) {
    DualTouchState& state = processor;
    frame();
    EXPECT_POINT_EQ(state.getPoint1(), 0.3, 0.4, 0);
    EXPECT_POINT_EQ(state.getPoint2(), 0.6, 0.7, 0);
}

// The ready counts are raised by hand so that a reset is visible. The clean count must stay 0: an
// empty track has nothing to release and starts no countdown.
TEST_F(NoFinger, EmptyTracksAreClearedEveryFrame) {
    track1.readyinc();
    track2.readyinc();
    track2.readyinc();
    frame();
    EXPECT_EQ(track1.getReadyCount(), 0);
    EXPECT_EQ(track2.getReadyCount(), 0);
    EXPECT_EQ(track1.getCleanCount(), 0);
}

TEST_F(NoFinger, LongTrackSurvivesBreakPointsThenClears) {
    for (int i = 0; i < 10; ++i) feed(track1, {finger(0.2 + 0.01 * i, 0.5)});
    // An ASSERT, because the loop below is written for exactly 4 break points; with another count
    // its failures would mislead.
    ASSERT_EQ(track1.getNumBreakPoints(), 4);
    for (int f = 1; f <= 4; ++f) {
        frame();
        EXPECT_EQ(track1.getLength(), 10) << f;
        EXPECT_EQ(track1.getCleanCount(), f);
    }
    // The fifth frame finds the countdown used up, so the track is cleared and both counters go
    // back to 0.
    frame();
    EXPECT_EQ(track1.getLength(), 0);
    EXPECT_EQ(track1.getCleanCount(), 0);
    EXPECT_EQ(track1.getReadyCount(), 0);
}

TEST_F(NoFinger, SinglePointTrackClearsAtOnce) {
    feed(track2, {finger(0.5, 0.5)});
    frame();
    EXPECT_EQ(track2.getLength(), 0);
}

// Two empty frames leave the countdown unfinished, so the insert adds a fourth point to the old
// track and must also reset the clean count, or the next lift would be released too early.
TEST_F(NoFinger, ReturningFingerContinuesItsTrack) {
    feed(track1, {finger(0.2, 0.5), finger(0.21, 0.5), finger(0.22, 0.5)});
    frame();
    frame();
    Point back = finger(0.25, 0.5);
    track1.insert(back);
    EXPECT_EQ(track1.getLength(), 4);
    EXPECT_EQ(track1.getCleanCount(), 0);
}

class OneFinger : public ::testing::Test {
  protected:
    // The finger p at (x, y) with its other candidate q (state 0).
    void frame(double x, double y) {
        p = finger(x, y);
        // q shares x with p but has its own y and state 0, so a test can tell which output slot
        // got the finger and which got the other candidate.
        q = Point(x, 0.9, 0);
        processor.process(p, q, &track1, &track2);
    }

    StateOneFingerProcessor processor;
    Line track1;
    Line track2;
    Point p;
    Point q;
};

TEST_F(OneFinger, NoTrackStartsTrackOne) {
    frame(0.4, 0.4);
    EXPECT_EQ(track1.getLength(), 1);
    EXPECT_EQ(track2.getLength(), 0);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.4, 0.4, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.4, 0.9, 0);
}

// With one live track no distance is compared. The ready count on track 2 is a marker: clearing
// that track would reset it to 0.
TEST_F(OneFinger, OnlyTrackOneAlive) {
    feed(track1, {finger(0.8, 0.8)});
    track2.readyinc();
    frame(0.4, 0.4);  // far from track 1, yet it goes there
    EXPECT_EQ(track2.getLength(), 0);
    EXPECT_EQ(track2.getReadyCount(), 1);       // the empty track is not touched
    EXPECT_EQ(processor.getPoint1().state, 0);  // a jump: held back
    EXPECT_POINT_EQ(track1.getNoisePoint(), 0.4, 0.4, 2);
}

TEST_F(OneFinger, OnlyTrackTwoAlive) {
    feed(track2, {finger(0.4, 0.42)});
    track1.readyinc();
    frame(0.4, 0.4);
    EXPECT_EQ(track2.getLength(), 2);
    EXPECT_EQ(track1.getLength(), 0);
    EXPECT_EQ(track1.getReadyCount(), 1);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.4, 0.9, 0);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.4, 0.4, 2);
}

// 0.46875 and 0.53125 are 15/32 and 17/32, exact in binary, so 0.5 is exactly 1/32 from both and
// the tie goes to track 2.
TEST_F(OneFinger, BothAliveTakesTheCloserTrack) {
    struct Case {
        double x;
        bool toTrack1;
    };
    // Tracks at x 0.46875 and 0.53125: the midpoint 0.5 scores exactly equal.
    const Case cases[] = {{0.47, true}, {0.53, false}, {0.5, false}};
    for (const Case& c : cases) {
        track1.clear();
        track2.clear();
        feed(track1, {finger(0.46875, 0.5)});
        feed(track2, {finger(0.53125, 0.5)});
        frame(c.x, 0.5);
        Line& chosen = c.toTrack1 ? track1 : track2;
        EXPECT_EQ(chosen.getLength(), 2) << c.x;
        EXPECT_POINT_EQ(c.toTrack1 ? processor.getPoint1() : processor.getPoint2(), c.x, 0.5, 2);
        EXPECT_EQ((c.toTrack1 ? processor.getPoint2() : processor.getPoint1()).state, 0) << c.x;
        // The other track had a single point: released means cleared at once.
        EXPECT_EQ((c.toTrack1 ? track2 : track1).getLength(), 0) << c.x;
    }
}

// A second finger lifts while the first keeps moving: its track is counted
// numBreakPoints frames and cleared in the next.
TEST_F(OneFinger, LiftedSecondFingerTrackIsReleased) {
    feed(track1, {finger(0.2, 0.2), finger(0.21, 0.2)});
    feed(track2, {finger(0.8, 0.8), finger(0.81, 0.8)});
    for (int f = 1; f <= 4; ++f) {
        frame(0.21 + 0.01 * f, 0.2);
        EXPECT_EQ(track2.getLength(), 2) << f;
        EXPECT_EQ(track2.getCleanCount(), f);
        EXPECT_POINT_EQ(processor.getPoint1(), 0.21 + 0.01 * f, 0.2, 2);
    }
    frame(0.26, 0.2);
    EXPECT_EQ(track2.getLength(), 0);
    // 2 points fed, 4 from the loop and 1 from the last frame make 7.
    EXPECT_EQ(track1.getLength(), 7);
    EXPECT_EQ(track1.getCleanCount(), 0);
}

TEST_F(OneFinger, JumpIsHeldAndReportedAsNoTouch) {
    feed(track1, {finger(0.2, 0.2), finger(0.22, 0.2)});
    feed(track2, {finger(0.8, 0.8), finger(0.82, 0.8)});
    frame(0.35, 0.2);  // 0.13 from track 1, still far closer to it than to track 2
    EXPECT_EQ(processor.getPoint1().state, 0);
    EXPECT_EQ(track1.getLength(), 2);
    // Only 0.01 from the held point, so the new position is believed. The length goes from 2 to 3,
    // not 4: the held point itself is not added.
    frame(0.36, 0.2);  // confirmed
    EXPECT_POINT_EQ(processor.getPoint1(), 0.36, 0.2, 2);
    EXPECT_EQ(track1.getLength(), 3);
}

}  // namespace
