// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <limits>

#include "DualFingerPreProcess.h"
#include "Line.h"
#include "Point.h"
#include "TrackingFixtures.h"

namespace {

using tracking_test::feed;
using tracking_test::finger;
using tracking_test::peakPair;

constexpr float kThreshold = 10.0f;

class PreProc : public ::testing::Test {
  protected:
    int run(const DspPeak2D& first, const DspPeak2D& second) {
        return pre.preProc(first, second, &track1, &track2, kThreshold, kThreshold);
    }
    // The example of two fingers: A at 0.3 (50) and 0.7 (60), B at 0.6 (40) and 0.2 (30 or b2).
    int runExample(float secondValueB) {
        return run(peakPair(0.3f, 50.0f, 0.6f, 40.0f), peakPair(0.7f, 60.0f, 0.2f, secondValueB));
    }
    // Two peaks on line A, one on line B, near a finger at (0.5, 0.5).
    int runTwoPeaksOnA() {
        return run(peakPair(0.5f, 50.0f, 0.5f, 50.0f), peakPair(0.8f, 30.0f, 0.5f, 0.0f));
    }
    // One peak on each line.
    int runOneFinger() {
        return run(peakPair(0.5f, 50.0f, 0.5f, 50.0f), peakPair(0.5f, 0.0f, 0.5f, 0.0f));
    }

    DualFingerPreProcess pre;
    Line track1;
    Line track2;
};

TEST_F(PreProc, StartsAsNoFinger) {
    EXPECT_EQ(pre.getTouchState(), DualFingerPreProcess::NoFinger);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.0, 0.0, 0);
    EXPECT_POINT_EQ(pre.getPoint2(), 0.0, 0.0, 0);
}

TEST_F(PreProc, PrimaryAtThresholdIsNoFinger) {
    struct Case {
        float valueA, valueB;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{10.0f, 50.0f}, {50.0f, 10.0f}, {nan, 50.0f}};
    for (const Case& c : cases) {
        const int state =
            run(peakPair(0.3f, c.valueA, 0.6f, c.valueB), peakPair(0.7f, 0.0f, 0.2f, 0.0f));
        EXPECT_EQ(state, DualFingerPreProcess::NoFinger) << c.valueA << "," << c.valueB;
        EXPECT_EQ(pre.getTouchState(), DualFingerPreProcess::NoFinger);
        EXPECT_EQ(pre.getPoint1().state, 0);
        EXPECT_EQ(pre.getPoint2().state, 0);
    }
    // The positions written by the strength pairing stay in the candidates.
    EXPECT_DOUBLE_EQ(pre.getPoint1().y, 0.6f);
}

TEST_F(PreProc, EqualValuesGoToSecond) {
    run(peakPair(0.3f, 50.0f, 0.6f, 40.0f), peakPair(0.7f, 50.0f, 0.2f, 40.0f));
    EXPECT_EQ(pre.getPoint1().x, static_cast<double>(0.7f));
    EXPECT_EQ(pre.getPoint2().x, static_cast<double>(0.3f));
    EXPECT_EQ(pre.getPoint1().y, static_cast<double>(0.2f));
    EXPECT_EQ(pre.getPoint2().y, static_cast<double>(0.6f));
}

TEST_F(PreProc, StrengthPairingGivesDualFinger) {
    EXPECT_EQ(runExample(30.0f), DualFingerPreProcess::DualFinger);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.7f, 0.6f, 2);
    EXPECT_POINT_EQ(pre.getPoint2(), 0.3f, 0.2f, 2);
    EXPECT_EQ(pre.getTouchState(), DualFingerPreProcess::DualFinger);
}

TEST_F(PreProc, OrderOfPairsDoesNotMatter) {
    run(peakPair(0.7f, 60.0f, 0.2f, 30.0f), peakPair(0.3f, 50.0f, 0.6f, 40.0f));
    EXPECT_POINT_EQ(pre.getPoint1(), 0.7f, 0.6f, 2);
    EXPECT_POINT_EQ(pre.getPoint2(), 0.3f, 0.2f, 2);
}

TEST_F(PreProc, TwoPeaksOnOneLineWithoutTracksIsSameLine) {
    EXPECT_EQ(runExample(5.0f), DualFingerPreProcess::DualFingerSameLine);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.7f, 0.6f, 2);
    EXPECT_POINT_EQ(pre.getPoint2(), 0.3f, 0.6f, 2);

    // One peak on A, two on B: point2 takes point1's x.
    EXPECT_EQ(run(peakPair(0.3f, 50.0f, 0.6f, 40.0f), peakPair(0.7f, 5.0f, 0.2f, 30.0f)),
              DualFingerPreProcess::DualFingerSameLine);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.3f, 0.6f, 2);
    EXPECT_POINT_EQ(pre.getPoint2(), 0.3f, 0.2f, 2);
}

TEST_F(PreProc, OnePeakEachIsOneFinger) {
    EXPECT_EQ(runOneFinger(), DualFingerPreProcess::OneFinger);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.5, 0.5, 2);
    EXPECT_EQ(pre.getPoint2().state, 0);

    // A NaN value loses the strength comparison and then counts as no second peak.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(run(peakPair(0.3f, nan, 0.6f, 40.0f), peakPair(0.7f, 60.0f, 0.2f, 30.0f)),
              DualFingerPreProcess::OneFinger);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.7f, 0.6f, 2);
    EXPECT_EQ(pre.getPoint2().state, 0);
}

// Beside one live track, the second peak must persist numDiscardDots frames
// before the frame counts as two fingers on one line.
TEST_F(PreProc, ReadinessCountReachesSameLineOnSeventhFrame) {
    feed(track1, {finger(0.5, 0.5)});
    for (int frame = 1; frame <= 6; ++frame) {
        EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::OneFinger) << frame;
        EXPECT_EQ(track2.getReadyCount(), frame);
        EXPECT_POINT_EQ(pre.getPoint1(), 0.5, 0.5, 2);
        EXPECT_EQ(pre.getPoint2().state, 0);
    }
    EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::DualFingerSameLine);
    EXPECT_EQ(pre.getPoint1().state, 2);
    EXPECT_EQ(pre.getPoint2().state, 2);
    EXPECT_EQ(track1.getReadyCount(), 6);  // the live track is not counted
}

TEST_F(PreProc, PlainOneFingerFrameRestartsTheCount) {
    feed(track1, {finger(0.5, 0.5)});
    track1.readyClear();
    for (int frame = 0; frame < 5; ++frame) runTwoPeaksOnA();
    EXPECT_EQ(track2.getReadyCount(), 5);
    EXPECT_EQ(runOneFinger(), DualFingerPreProcess::OneFinger);
    EXPECT_EQ(track2.getReadyCount(), 0);
    EXPECT_EQ(track1.getReadyCount(), 0);
    for (int frame = 1; frame <= 6; ++frame) {
        EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::OneFinger) << frame;
    }
    EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::DualFingerSameLine);
}

// The mirror: the finger on track 2, the flickering peak counted on track 1.
// A plain one-finger frame restarts track 1's count too, so the second peak
// needs six more frames, not one.
TEST_F(PreProc, PlainOneFingerFrameRestartsTrackOnesCountWhileTheFingerIsOnTrackTwo) {
    feed(track2, {finger(0.5, 0.5)});
    track2.readyClear();
    for (int frame = 0; frame < 5; ++frame) runTwoPeaksOnA();
    EXPECT_EQ(track1.getReadyCount(), 5);
    EXPECT_EQ(runOneFinger(), DualFingerPreProcess::OneFinger);
    EXPECT_EQ(track1.getReadyCount(), 0);
    EXPECT_EQ(track2.getReadyCount(), 0);
    for (int frame = 1; frame <= 6; ++frame) {
        EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::OneFinger) << frame;
    }
    EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::DualFingerSameLine);
}

TEST_F(PreProc, OneFingerFrameKeepsReadyTracksReady) {
    feed(track1, {finger(0.5, 0.5)});
    feed(track2, {finger(0.2, 0.2)});
    runOneFinger();
    EXPECT_EQ(track1.getReadyCount(), 6);
    EXPECT_EQ(track2.getReadyCount(), 6);
}

TEST_F(PreProc, OneFingerChoiceTakesTheCandidateContinuingTheTrack) {
    feed(track1, {finger(0.8, 0.5)});  // the weaker A peak continues the track
    EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::OneFinger);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.8f, 0.5, 2);
    EXPECT_POINT_EQ(pre.getPoint2(), 0.8f, 0.5, 0);  // still holds the same position
}

TEST_F(PreProc, TrackTwoAliveWorksTheSameWithRolesExchanged) {
    feed(track2, {finger(0.8, 0.5)});
    for (int frame = 1; frame <= 6; ++frame) {
        EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::OneFinger) << frame;
        EXPECT_EQ(track1.getReadyCount(), frame);
        EXPECT_POINT_EQ(pre.getPoint1(), 0.8f, 0.5, 2);
    }
    EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::DualFingerSameLine);
}

TEST_F(PreProc, EqualScoresKeepPointOne) {
    // Exactly halfway between the two A peaks (0.25 and 0.75), no direction yet.
    for (Line* live : {&track1, &track2}) {
        Line& other = live == &track1 ? track2 : track1;
        live->clear();
        other.clear();
        feed(*live, {finger(0.5, 0.5)});
        run(peakPair(0.75f, 50.0f, 0.5f, 50.0f), peakPair(0.25f, 30.0f, 0.5f, 0.0f));
        EXPECT_EQ(pre.getTouchState(), DualFingerPreProcess::OneFinger);
        EXPECT_POINT_EQ(pre.getPoint1(), 0.75, 0.5, 2);
        EXPECT_POINT_EQ(pre.getPoint2(), 0.25, 0.5, 0);
    }
}

// A second finger landing at A 0.56 beside the tracked one at (0.5, 0.5):
// line B still shows one bump, at the pair's middle 0.53.
TEST_F(PreProc, HeldMergedCoordinateKeepsTheTrackedFingersPlace) {
    for (const bool hold : {false, true}) {
        track1.clear();
        track2.clear();
        feed(track1, {finger(0.5, 0.5)});
        pre.setHoldMergedCoordinate(hold);
        for (Line* live : {&track1, &track2}) {
            Line& other = live == &track1 ? track2 : track1;
            if (live == &track2) {
                track1.clear();
                feed(track2, {finger(0.5, 0.5)});
            }
            other.readyClear();
            run(peakPair(0.5f, 50.0f, 0.53f, 50.0f), peakPair(0.56f, 30.0f, 0.53f, 0.0f));
            ASSERT_EQ(pre.getTouchState(), DualFingerPreProcess::OneFinger);
            SCOPED_TRACE(hold);
            EXPECT_POINT_EQ(pre.getPoint1(), 0.5f, hold ? 0.5 : 0.53f, 2);
        }
        // One bump on line A instead: the x is held.
        track1.clear();
        track2.clear();
        feed(track1, {finger(0.5, 0.5)});
        run(peakPair(0.53f, 50.0f, 0.5f, 50.0f), peakPair(0.53f, 0.0f, 0.56f, 30.0f));
        SCOPED_TRACE(hold);
        EXPECT_POINT_EQ(pre.getPoint1(), hold ? 0.5 : 0.53f, 0.5f, 2);
    }
}

// As a second finger lands, its bump merged with the tracked finger's for a
// frame and drew the track from y 0.50 to 0.54 (direction +y); now line B
// shows both, at 0.52 (the tracked finger) and 0.60. With the hold the
// track keeps the nearer, not the one ahead along its direction.
TEST_F(PreProc, HeldMergedCoordinateKeepsTheNearerCandidate) {
    for (const bool hold : {false, true}) {
        track1.clear();
        track2.clear();
        feed(track1, {finger(0.5, 0.50), finger(0.5, 0.54)});
        pre.setHoldMergedCoordinate(hold);
        run(peakPair(0.5f, 50.0f, 0.60f, 50.0f), peakPair(0.5f, 0.0f, 0.52f, 30.0f));
        ASSERT_EQ(pre.getTouchState(), DualFingerPreProcess::OneFinger);
        EXPECT_DOUBLE_EQ(pre.getPoint1().y, hold ? 0.52f : 0.60f) << hold;
    }
}

TEST_F(PreProc, ReadyOtherTrackMeansSameLine) {
    feed(track1, {finger(0.5, 0.5)});
    feed(track2, {finger(0.8, 0.5)});
    EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::DualFingerSameLine);
}

TEST_F(PreProc, ZeroDiscardDotsAlwaysGivesSameLine) {
    track1.configureNumDiscardDots(12);
    track2.configureNumDiscardDots(12);
    feed(track1, {finger(0.5, 0.5)});
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(runTwoPeaksOnA(), DualFingerPreProcess::DualFingerSameLine);
        runOneFinger();
    }
}

TEST_F(PreProc, FirstCheckLeavesCandidatesSharingNoCoordinate) {
    runExample(30.0f);  // DualFinger: (0.7, 0.6) and (0.3, 0.2)
    feed(track1, {finger(0.5, 0.5)});
    pre.firstCheck(&track1, &track2);
    EXPECT_EQ(pre.getTouchState(), DualFingerPreProcess::DualFinger);
    EXPECT_POINT_EQ(pre.getPoint1(), 0.7f, 0.6f, 2);
    EXPECT_EQ(track2.getReadyCount(), 0);
}

// A NaN position copied to the other candidate still counts as shared, so the
// frame is classified afresh rather than keeping the last frame's result.
TEST_F(PreProc, NaNSharedPositionIsStillClassified) {
    runExample(30.0f);  // leaves DualFinger behind
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int state = run(peakPair(0.3f, 50.0f, nan, 40.0f), peakPair(0.7f, 60.0f, 0.2f, 5.0f));
    EXPECT_EQ(state, DualFingerPreProcess::DualFingerSameLine);
    EXPECT_EQ(pre.getPoint1().state, 2);
    EXPECT_EQ(pre.getPoint2().state, 2);
}

// Two tracked fingers at (0.40, 0.40) and (0.46, 0.60); line A shows both
// above the threshold, line B's peaks are the case's. With trackedPeakShare
// 0.5 a peak from 5 (share x threshold) counts where a track was in the last
// frame; off, only the threshold counts.
TEST_F(PreProc, TrackedPeakShareCountsWeakPeaksAtTheTrackedPlaces) {
    struct Case {
        const char* what;
        float posB1, valueB1, posB2, valueB2;
        int off, on;
    };
    const int dual = DualFingerPreProcess::DualFinger;
    const int sameLine = DualFingerPreProcess::DualFingerSameLine;
    const int none = DualFingerPreProcess::NoFinger;
    const Case cases[] = {
        {"weak second peak at track 2's place", 0.40f, 30.0f, 0.60f, 7.0f, sameLine, dual},
        {"both weak, each at its place", 0.40f, 8.0f, 0.61f, 7.0f, none, dual},
        {"weak second peak between the places", 0.40f, 30.0f, 0.52f, 7.0f, sameLine, sameLine},
        {"weak second peak beyond the gate", 0.40f, 30.0f, 0.65f, 7.0f, sameLine, sameLine},
        {"second peak under the share", 0.40f, 30.0f, 0.60f, 5.0f, sameLine, sameLine},
        {"both at track 1's place", 0.40f, 30.0f, 0.41f, 7.0f, sameLine, sameLine},
        {"weak primary at a place, no second", 0.60f, 8.0f, 0.20f, 1.0f, none, sameLine},
    };
    for (const float share : {0.0f, 0.5f}) {
        for (const Case& c : cases) {
            track1.clear();
            track2.clear();
            feed(track1, {finger(0.40, 0.40)});
            feed(track2, {finger(0.46, 0.60)});
            pre.setTrackedPeakShare(share);
            const int state = run(peakPair(0.40f, 30.0f, c.posB1, c.valueB1),
                                  peakPair(0.46f, 25.0f, c.posB2, c.valueB2));
            EXPECT_EQ(state, share > 0.0f ? c.on : c.off) << c.what << ", share " << share;
        }
    }
}

// Beside one tracked finger, a second finger on line A whose peak dips under
// the threshold for a frame keeps its count towards readiness while it stays
// where the line's two peaks were; off, the count restarts. A frame with no
// touch forgets the places.
TEST_F(PreProc, TrackedPeakShareKeepsTheReadinessCountOfAFlickeringPeak) {
    const auto twoOnA = [this](float second) {
        return run(peakPair(0.50f, 50.0f, 0.50f, 50.0f), peakPair(0.56f, second, 0.50f, 0.0f));
    };
    for (const float share : {0.0f, 0.5f}) {
        track1.clear();
        track2.clear();
        feed(track1, {finger(0.50, 0.50)});
        track2.readyClear();
        pre.setTrackedPeakShare(share);
        for (int frame = 0; frame < 3; ++frame) twoOnA(30.0f);
        ASSERT_EQ(track2.getReadyCount(), 3);
        EXPECT_EQ(twoOnA(7.0f), DualFingerPreProcess::OneFinger);
        EXPECT_EQ(track2.getReadyCount(), share > 0.0f ? 4 : 0) << share;
        EXPECT_EQ(run(peakPair(0.5f, 2.0f, 0.5f, 2.0f), peakPair(0.56f, 1.0f, 0.2f, 1.0f)),
                  DualFingerPreProcess::NoFinger);
        track2.readyClear();
        twoOnA(7.0f);
        EXPECT_EQ(track2.getReadyCount(), 0) << share;
    }
}

}  // namespace
