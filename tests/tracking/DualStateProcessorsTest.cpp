// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "Line.h"
#include "Point.h"
#include "StateDualFingerProcessor.h"
#include "StateDualFingerSameLineProcessor.h"
#include "TrackingFixtures.h"

namespace {

using tracking_test::feed;
using tracking_test::finger;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class DualFinger : public ::testing::Test {
  protected:
    StateDualFingerProcessor processor;
    Line track1;
    Line track2;
};

// The strength pairing was the ghost; the crossed reading continues both tracks.
TEST_F(DualFinger, GhostPairingResolvedByCrossedReading) {
    feed(track1, {finger(0.2, 0.2)});
    feed(track2, {finger(0.8, 0.8)});
    Point p = finger(0.22, 0.78);
    Point q = finger(0.8, 0.2);
    Point r = finger(0.22, 0.2);
    Point s = finger(0.8, 0.78);
    const double c1 = track1.IW(p) + track2.IW(q);
    const double c2 = track1.IW(q) + track2.IW(p);
    const double c3 = track1.IW(r) + track2.IW(s);
    const double c4 = track1.IW(s) + track2.IW(r);
    EXPECT_NEAR(c1, 2.015, 5e-4);
    EXPECT_NEAR(c2, 2.015, 5e-4);
    EXPECT_NEAR(c3, 0.0683, 5e-5);
    EXPECT_NEAR(c4, 2.849, 5e-4);

    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.22, 0.2, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.8, 0.78, 2);
    EXPECT_POINT_EQ(track1.getLastPoint(), 0.22, 0.2, 2);
    EXPECT_POINT_EQ(track2.getLastPoint(), 0.8, 0.78, 2);
    EXPECT_EQ(track1.getLength(), 2);
    EXPECT_EQ(track2.getLength(), 2);
}

TEST_F(DualFinger, SwappedFingersAreReassigned) {
    feed(track1, {finger(0.2, 0.2)});
    feed(track2, {finger(0.8, 0.8)});
    Point p = finger(0.79, 0.79);  // strength pairing right, but p continues track 2
    Point q = finger(0.21, 0.21);
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.21, 0.21, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.79, 0.79, 2);
}

TEST_F(DualFinger, NoTrackStartsBothFromStrengthPairing) {
    Point p = finger(0.3, 0.6);
    Point q = finger(0.7, 0.2);
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.3, 0.6, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.7, 0.2, 2);
    EXPECT_POINT_EQ(track1.getLastPoint(), 0.3, 0.6, 2);
    EXPECT_POINT_EQ(track2.getLastPoint(), 0.7, 0.2, 2);
}

TEST_F(DualFinger, OnlyTrackTwoAlive) {
    feed(track2, {finger(0.7, 0.21)});
    Point p = finger(0.3, 0.6);
    Point q = finger(0.7, 0.2);
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(track2.getLastPoint(), 0.7, 0.2, 2);
    EXPECT_POINT_EQ(track1.getLastPoint(), 0.3, 0.6, 2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.3, 0.6, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.7, 0.2, 2);
}

TEST_F(DualFinger, OnlyTrackOneAliveTakesCrossedReading) {
    feed(track1, {finger(0.3, 0.21)});
    Point p = finger(0.3, 0.6);
    Point q = finger(0.7, 0.2);  // r = (0.3, 0.2) continues track 1, s = (0.7, 0.6) is its partner
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.3, 0.2, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.7, 0.6, 2);
    EXPECT_EQ(track2.getLength(), 1);
}

// Ties and NaN in the two-track comparison, with explicit readings.
TEST_F(DualFinger, Compare2TiesAndNaN) {
    struct Case {
        const char* name;
        Point p, q, r, s;
        Point toTrack1, toTrack2;
    };
    // Tracks at (0.46875, 0.5) and (0.53125, 0.5); dyadic offsets keep the costs exact.
    const Point far1 = finger(0.46875, 0.9375);
    const Point far2 = finger(0.53125, 0.0625);
    const Case cases[] = {
        {"c1 equals c2: c1", finger(0.5, 0.484375), finger(0.5, 0.515625), far1, far2,
         finger(0.5, 0.484375), finger(0.5, 0.515625)},
        {"c3 equals c4: c3", far1, far2, finger(0.5, 0.484375), finger(0.5, 0.515625),
         finger(0.5, 0.484375), finger(0.5, 0.515625)},
        {"NaN cost: c4", finger(0.47, 0.5), finger(kNaN, 0.5), finger(0.47, 0.5), finger(0.53, 0.5),
         finger(0.53, 0.5), finger(0.47, 0.5)},
    };
    for (const Case& c : cases) {
        Line t1;
        Line t2;
        feed(t1, {finger(0.46875, 0.5)});
        feed(t2, {finger(0.53125, 0.5)});
        Point p = c.p, q = c.q, r = c.r, s = c.s;
        StateDualFingerProcessor proc;
        proc.Compare2(p, q, r, s, &t1, &t2);
        SCOPED_TRACE(c.name);
        EXPECT_POINT_EQ(proc.getPoint1(), c.toTrack1.x, c.toTrack1.y, 2);
        EXPECT_POINT_EQ(proc.getPoint2(), c.toTrack2.x, c.toTrack2.y, 2);
        EXPECT_POINT_EQ(t1.getLastPoint(), c.toTrack1.x, c.toTrack1.y, 2);
        EXPECT_POINT_EQ(t2.getLastPoint(), c.toTrack2.x, c.toTrack2.y, 2);
    }
}

// Ties and NaN in the one-track comparison, for either live track.
TEST_F(DualFinger, Compare1TiesAndNaN) {
    struct Case {
        const char* name;
        Point p, q, r, s;
        Point live, other;
    };
    // Live track at (0.5, 0.5) with no direction yet.
    const Point farR = finger(0.9, 0.9);
    const Point farS = finger(0.1, 0.9);
    const Case cases[] = {
        {"p equals q: p", finger(0.5, 0.46875), finger(0.5, 0.53125), farR, farS,
         finger(0.5, 0.46875), finger(0.5, 0.53125)},
        {"q lowest", finger(0.6, 0.6), finger(0.52, 0.5), farR, farS, finger(0.52, 0.5),
         finger(0.6, 0.6)},
        {"r equals s: r", farR, farS, finger(0.46875, 0.5), finger(0.53125, 0.5),
         finger(0.46875, 0.5), finger(0.53125, 0.5)},
        {"NaN score: s", finger(0.5, 0.5), finger(0.5, 0.5), finger(kNaN, 0.5), finger(0.55, 0.55),
         finger(0.55, 0.55), Point(kNaN, 0.5, 2)},
    };
    for (bool liveIsTrack1 : {true, false}) {
        for (const Case& c : cases) {
            Line live;
            Line other;
            feed(live, {finger(0.5, 0.5)});
            Point p = c.p, q = c.q, r = c.r, s = c.s;
            StateDualFingerProcessor proc;
            proc.Compare1(p, q, r, s, &live, &other, liveIsTrack1);
            SCOPED_TRACE(std::string(c.name) +
                         (liveIsTrack1 ? " (track 1 live)" : " (track 2 live)"));
            const Point& liveOut = liveIsTrack1 ? proc.getPoint1() : proc.getPoint2();
            const Point& otherOut = liveIsTrack1 ? proc.getPoint2() : proc.getPoint1();
            EXPECT_DOUBLE_EQ(liveOut.x, c.live.x);
            EXPECT_DOUBLE_EQ(liveOut.y, c.live.y);
            EXPECT_EQ(otherOut.y, c.other.y);
            EXPECT_EQ(other.getLength(), 1);  // the new track always takes its first point
            EXPECT_DOUBLE_EQ(live.getLastPoint().y, c.live.y);
        }
    }
}

TEST_F(DualFinger, OnlyTrackOneAliveWithEqualPAndQ) {
    // p and q share y here, so r equals p and s equals q: all four tie and p wins.
    feed(track1, {finger(0.5, 0.5)});
    Point p = finger(0.46875, 0.5);
    Point q = finger(0.53125, 0.5);
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.46875, 0.5, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.53125, 0.5, 2);
    EXPECT_POINT_EQ(track2.getLastPoint(), 0.53125, 0.5, 2);
}

// A NaN position makes every cost that involves it NaN: the last reading is
// taken, which puts the crossed point s = (q.x, p.y) on the live track 1.
TEST_F(DualFinger, NaNCandidateFallsBackToLastReading) {
    for (bool bothAlive : {true, false}) {
        SCOPED_TRACE(bothAlive ? "both tracks alive" : "only track 1 alive");
        Line t1;
        Line t2;
        feed(t1, {finger(0.3, 0.3)});
        if (bothAlive) feed(t2, {finger(0.7, 0.7)});
        Point p = finger(kNaN, 0.31);
        Point q = finger(0.31, 0.7);
        StateDualFingerProcessor proc;
        proc.process(p, q, &t1, &t2);
        EXPECT_POINT_EQ(proc.getPoint1(), 0.31, 0.31, 2);
        EXPECT_TRUE(std::isnan(proc.getPoint2().x));
        EXPECT_EQ(proc.getPoint2().y, 0.7);
        // r = (NaN, 0.7) is a jump for a live track 2 but starts an empty one.
        EXPECT_EQ(proc.getPoint2().state, bothAlive ? 0 : 2);
    }
}

// The first frame that resolves a second finger beside a lone track. While
// the newcomer rose its bump merged with the track's own, which moved
// towards it: the direction learnt from that step and, when the merge held
// for two frames, the last point itself (pulled halfway on line A) favour
// the ghost reading. With the merged-coordinate hold the reading nearest the
// track's last four points wins. Figures of the battery's diagonal pairs at
// FWHM 4 (18 mm apart at seed 10, 14 mm at seed 12).
TEST_F(DualFinger, HeldMergedCoordinateJudgesANewcomerByTheTracksRecentPlaces) {
    struct Case {
        const char* what;
        std::initializer_list<Point> track;
        Point p, q;    // strength pairing of the frame
        Point withIW;  // the lone track's point without the hold
        Point withHold;
    };
    const Case cases[] = {
        {"direction learnt towards the newcomer",
         {finger(0.4701, 0.4475), finger(0.4710, 0.4477), finger(0.4711, 0.4775)},
         finger(0.4752, 0.5426),
         finger(0.5305, 0.4433),
         finger(0.4752, 0.5426),
         finger(0.4752, 0.4433)},
        {"last point pulled halfway",
         {finger(0.4777, 0.4626), finger(0.4784, 0.4600), finger(0.4917, 0.4837),
          finger(0.4917, 0.4605)},
         finger(0.5124, 0.5249),
         finger(0.4676, 0.4455),
         finger(0.5124, 0.4455),
         finger(0.4676, 0.4455)},
    };
    for (const Case& c : cases) {
        for (const bool hold : {false, true}) {
            Line live;
            Line other;
            for (Point point : c.track) live.insert(point);
            StateDualFingerProcessor proc;
            proc.setHoldMergedCoordinate(hold);
            Point p = c.p;
            Point q = c.q;
            proc.process(p, q, &live, &other);
            SCOPED_TRACE(std::string(c.what) + (hold ? ", held" : ""));
            const Point& want = hold ? c.withHold : c.withIW;
            EXPECT_POINT_EQ(proc.getPoint1(), want.x, want.y, 2);
        }
    }
}

TEST_F(DualFinger, JumpIsHeldOnThatTrackOnly) {
    feed(track1, {finger(0.2, 0.2)});
    feed(track2, {finger(0.8, 0.8)});
    Point p = finger(0.21, 0.2);
    Point q = finger(0.6, 0.8);  // 0.2 from track 2
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.21, 0.2, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.6, 0.8, 0);
    EXPECT_EQ(track2.getLength(), 1);
}

class SameLine : public ::testing::Test {
  protected:
    StateDualFingerSameLineProcessor processor;
    Line track1;
    Line track2;
};

TEST_F(SameLine, BothAliveAssignsByScoreSum) {
    feed(track1, {finger(0.5, 0.3)});
    feed(track2, {finger(0.5, 0.7)});
    Point p = finger(0.52, 0.69);  // continues track 2
    Point q = finger(0.52, 0.31);
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.52, 0.31, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.52, 0.69, 2);
    EXPECT_EQ(track1.getLength(), 2);
    EXPECT_EQ(track2.getLength(), 2);
    // samelineinsert: both directions frozen
    EXPECT_EQ(track1.getDirection().getStepnum(), 0);
    EXPECT_EQ(track2.getDirection().getStepnum(), 0);
}

TEST_F(SameLine, BothAliveEqualSumsKeepPOnTrackOne) {
    feed(track1, {finger(0.46875, 0.5)});
    feed(track2, {finger(0.53125, 0.5)});
    Point p = finger(0.5, 0.484375);
    Point q = finger(0.5, 0.515625);
    ASSERT_EQ(track1.IW(p) + track2.IW(q), track1.IW(q) + track2.IW(p));
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.5, 0.484375, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.5, 0.515625, 2);
}

TEST_F(SameLine, BothAliveNaNSumSendsQToTrackOne) {
    feed(track1, {finger(0.5, 0.3)});
    feed(track2, {finger(0.5, 0.7)});
    Point p = finger(0.5, 0.31);
    Point q = finger(kNaN, 0.69);
    processor.process(p, q, &track1, &track2);
    EXPECT_TRUE(std::isnan(processor.getPoint1().x));
    EXPECT_EQ(processor.getPoint1().state, 0);             // refused: NaN is never near
    EXPECT_POINT_EQ(processor.getPoint2(), 0.5, 0.31, 0);  // 0.39 from track 2: refused too
}

TEST_F(SameLine, BothAliveRefusesJumpWithoutDenoising) {
    feed(track1, {finger(0.3, 0.3)});
    feed(track2, {finger(0.3, 0.7)});
    Point p = finger(0.32, 0.3);
    Point q = finger(0.32, 0.85);  // 0.15 from track 2
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.32, 0.3, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.32, 0.85, 0);
    EXPECT_EQ(track1.getLength(), 2);
    EXPECT_EQ(track2.getLength(), 1);
    EXPECT_EQ(track2.getNoisePoint().state, 0);

    Point p2 = finger(0.34, 0.3);
    Point q2 = finger(0.34, 0.86);  // the same jump again is still refused
    processor.process(p2, q2, &track1, &track2);
    EXPECT_EQ(processor.getPoint2().state, 0);
    EXPECT_EQ(track2.getLength(), 1);
}

// Two fingers resolved at x 0.45 and 0.55 (y 0.4 and 0.6); line A loses the
// pair for a frame and shows one bump at 0.5.
TEST_F(SameLine, HeldMergedCoordinateKeepsEachFingersOffset) {
    for (const bool hold : {false, true}) {
        track1.clear();
        track2.clear();
        feed(track1, {finger(0.45, 0.4), finger(0.45, 0.4)});
        feed(track2, {finger(0.55, 0.6), finger(0.55, 0.6)});
        processor.setHoldMergedCoordinate(hold);
        Point p = finger(0.5, 0.6);
        Point q = finger(0.5, 0.4);
        processor.process(p, q, &track1, &track2);
        SCOPED_TRACE(hold);
        EXPECT_POINT_EQ(processor.getPoint1(), hold ? 0.45 : 0.5, 0.4, 2);
        SCOPED_TRACE(hold);
        EXPECT_POINT_EQ(processor.getPoint2(), hold ? 0.55 : 0.5, 0.6, 2);
    }
}

// Fingers passing each other on line A: the gap closed from -0.06 to -0.02
// in the last frame, and line A shows one bump. Each finger is carried
// through it at that rate, and no farther apart on the other sides than the
// gap at which the line last resolved them (a pinch that closes and stops
// is not carried on). A frame that resolves them again ends the carry.
TEST_F(SameLine, HeldMergedCoordinateCarriesCrossingFingersThroughTheBump) {
    processor.setHoldMergedCoordinate(true);
    feed(track1, {finger(0.45, 0.4), finger(0.47, 0.4), finger(0.49, 0.4)});
    feed(track2, {finger(0.55, 0.6), finger(0.53, 0.6), finger(0.51, 0.6)});
    // The bump's middle, frame by frame, and where the fingers are put.
    struct Frame {
        double bump, want1, want2;
    };
    for (const Frame& f :
         {Frame{0.5, 0.51, 0.49}, Frame{0.5, 0.51, 0.49}, Frame{0.502, 0.512, 0.492}}) {
        Point p = finger(f.bump, 0.4);
        Point q = finger(f.bump, 0.6);
        processor.process(p, q, &track1, &track2);
        SCOPED_TRACE(f.bump);
        EXPECT_NEAR(processor.getPoint1().x, f.want1, 1e-12);
        EXPECT_NEAR(processor.getPoint2().x, f.want2, 1e-12);
        EXPECT_EQ(processor.getPoint1().state, 2);
        EXPECT_EQ(processor.getPoint2().state, 2);
    }
}

// One line shows one peak for two tracked fingers: each keeps its offset
// from the pair's middle unless their mean gap over the last four frames
// closed on the four before by more than the limit; then the gap goes on
// closing at the rate of those means (0.0044375 a frame here). Tracks that
// took each other's places before the bump are not carried apart as the
// ghost pair: they meet at its middle. A held pair's gap at
// FWHM 4 reads 0.005 apart from frame to frame: one gap against another once
// took such a pair for a crossing, and the pair's tracks met at the middle.
TEST_F(SameLine, HeldMergedCoordinateTellsANoisyHeldPairFromACrossing) {
    struct Case {
        const char* what;
        std::initializer_list<double> a1, a2;  // the tracks' A coordinates, oldest first
        double want1, want2;                   // with the one peak at 0.5
    };
    const Case cases[] = {
        {"held pair, gap read in noise",
         {0.458, 0.457, 0.459, 0.457, 0.460, 0.456, 0.458, 0.462},
         {0.544, 0.537, 0.547, 0.539, 0.544, 0.533, 0.547, 0.538},
         0.462,
         0.538},
        {"crossing, closing by 0.0044 a frame",
         {0.4556, 0.4578, 0.4600, 0.4622, 0.4644, 0.4667, 0.4689, 0.4711},
         {0.5444, 0.5422, 0.5400, 0.5378, 0.5356, 0.5333, 0.5311, 0.5289},
         0.47331875,
         0.52668125},
        {"tracks swapped in the last frame that resolved them",
         {0.460, 0.462, 0.464, 0.466, 0.468, 0.470, 0.472, 0.513},
         {0.540, 0.538, 0.536, 0.534, 0.532, 0.530, 0.528, 0.476},
         0.5,
         0.5},
    };
    for (const Case& c : cases) {
        Line t1;
        Line t2;
        for (double a : c.a1) {
            Point point = finger(a, 0.4);
            t1.samelineinsert(point);
        }
        for (double a : c.a2) {
            Point point = finger(a, 0.6);
            t2.samelineinsert(point);
        }
        StateDualFingerSameLineProcessor proc;
        proc.setHoldMergedCoordinate(true);
        Point p = finger(0.5, 0.4);
        Point q = finger(0.5, 0.6);
        proc.process(p, q, &t1, &t2);
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(proc.getPoint1().x, c.want1, 1e-12);
        EXPECT_NEAR(proc.getPoint2().x, c.want2, 1e-12);
    }
}

TEST_F(SameLine, OneTrackAlive) {
    struct Case {
        const char* name;
        bool track1Alive;
        double pY, qY;
        double track1Y, track2Y;
    };
    // Live track at (0.5, 0.5); candidates share x = 0.5.
    const Case cases[] = {
        {"track 1, p closer", true, 0.51, 0.8, 0.51, 0.8},
        {"track 1, q closer", true, 0.8, 0.51, 0.51, 0.8},
        {"track 1, equal: p", true, 0.46875, 0.53125, 0.46875, 0.53125},
        {"track 2, p closer", false, 0.51, 0.8, 0.8, 0.51},
        {"track 2, q closer", false, 0.8, 0.51, 0.8, 0.51},
        {"track 2, equal: p", false, 0.46875, 0.53125, 0.53125, 0.46875},
    };
    for (const Case& c : cases) {
        Line t1;
        Line t2;
        feed(c.track1Alive ? t1 : t2, {finger(0.5, 0.5)});
        Point p = finger(0.5, c.pY);
        Point q = finger(0.5, c.qY);
        StateDualFingerSameLineProcessor proc;
        proc.process(p, q, &t1, &t2);
        SCOPED_TRACE(c.name);
        EXPECT_POINT_EQ(proc.getPoint1(), 0.5, c.track1Y, 2);
        EXPECT_POINT_EQ(proc.getPoint2(), 0.5, c.track2Y, 2);
        EXPECT_EQ(t1.getLastPoint().y, c.track1Y);
        EXPECT_EQ(t2.getLastPoint().y, c.track2Y);
        // The ordinary insert moves directions on; nothing is frozen.
        EXPECT_EQ((c.track1Alive ? t1 : t2).getDirection().getStepnum(), 2);
    }
}

// The live track moved from y 0.50 to 0.54 (its direction +y) while a
// newcomer's bump merged with it; the candidates at y 0.52 and 0.60. The
// score with the direction (IW) takes the farther one, ahead of the track;
// with the merged-coordinate hold the track takes the nearer one.
TEST_F(SameLine, HeldMergedCoordinateGivesALoneTrackTheNearerCandidate) {
    for (const bool hold : {false, true}) {
        for (const bool track1Alive : {true, false}) {
            Line t1;
            Line t2;
            Line& live = track1Alive ? t1 : t2;
            feed(live, {finger(0.5, 0.50), finger(0.5, 0.54)});
            Point p = finger(0.5, 0.60);
            Point q = finger(0.5, 0.52);
            StateDualFingerSameLineProcessor proc;
            proc.setHoldMergedCoordinate(hold);
            proc.process(p, q, &t1, &t2);
            EXPECT_DOUBLE_EQ(live.getLastPoint().y, hold ? 0.52 : 0.60)
                << "hold " << hold << ", track 1 alive " << track1Alive;
        }
    }
}

TEST_F(SameLine, OneTrackAliveUsesOrdinaryInsertWithDenoising) {
    feed(track1, {finger(0.5, 0.3)});
    Point p = finger(0.5, 0.45);  // 0.15 away: held, not refused
    Point q = finger(0.5, 0.8);
    processor.process(p, q, &track1, &track2);
    EXPECT_EQ(processor.getPoint1().state, 0);
    EXPECT_POINT_EQ(track1.getNoisePoint(), 0.5, 0.45, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.5, 0.8, 2);
}

TEST_F(SameLine, NoTrackStartsBoth) {
    Point p = finger(0.5, 0.3);
    Point q = finger(0.5, 0.7);
    processor.process(p, q, &track1, &track2);
    EXPECT_POINT_EQ(processor.getPoint1(), 0.5, 0.3, 2);
    EXPECT_POINT_EQ(processor.getPoint2(), 0.5, 0.7, 2);
    EXPECT_EQ(track1.getLength(), 1);
    EXPECT_EQ(track2.getLength(), 1);
}

}  // namespace
