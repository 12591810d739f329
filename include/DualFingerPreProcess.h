// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak2D.h"
#include "Line.h"
#include "Point.h"

// First step of every dual-touch frame: turns the two strongest peaks of each
// sensor line into two candidate points and one of four touch states.
//
//   0 NoFinger            no touch
//   1 OneFinger           one finger (point1); point2 is the other candidate, state 0
//   2 DualFinger          two peaks on each line, paired by strength (the
//                         crossed pairing is left to the dual-finger processor)
//   3 DualFingerSameLine  two fingers sharing one coordinate
//
// Peaks pair by strength: point1 takes the stronger peak of line A and of line
// B (ties go to `second`), point2 the weaker ones.
class DualFingerPreProcess {
  public:
    static constexpr int NoFinger = 0;
    static constexpr int OneFinger = 1;
    static constexpr int DualFinger = 2;
    static constexpr int DualFingerSameLine = 3;

    DualFingerPreProcess() = default;

    // Classifies one frame. `first` and `second` each carry one peak of line A (GetPeakA)
    // and one of line B (GetPeakB); no order of strength is assumed. A peak counts when its
    // value is strictly above its line's threshold (or, with trackedPeakShare, by the
    // hysteresis below). Tracks must not be null; only their lengths, readiness, last
    // points and scores are read, except that the readiness counters are
    // counted (readyinc) or reset (readyClear). Returns the touch state, also kept in
    // touchState; the candidates are in getPoint1()/getPoint2().
    int preProc(const DspPeak2D& first, const DspPeak2D& second, Line* track1, Line* track2,
                float thresholdA, float thresholdB);

    // For candidates that share a coordinate (two peaks on one line only): decides between
    // one finger with a spurious peak (OneFinger, the candidate that best continues the
    // live track in point1, the other track's readiness counted up) and two fingers on one
    // line (DualFingerSameLine, once that track is ready or when no track is alive).
    // Candidates sharing neither coordinate are left untouched.
    void firstCheck(Line* track1, Line* track2);

    // Opt-in (holdMergedCoordinate): while a finger is tracked alone and only
    // one line shows a second peak, the tracked finger keeps its last
    // coordinate on the other line. That line's one peak is then usually both
    // fingers merged (a second finger landing near the first), whose middle
    // would pull the track, and the direction it learns, towards the ghost
    // pairing the moment the line resolves both.
    void setHoldMergedCoordinate(bool on) { holdMergedCoordinate = on; }

    // Opt-in (trackedPeakShare, a share of the threshold, 0 off): hysteresis
    // for a pair. A peak counts from share x its line's threshold on when it
    // lies at a place where a finger was in the last frame: each track's
    // last coordinate on that line while both tracks took a point in the
    // last frame, else the line's two peaks of the last frame if both
    // counted. At a place means within half the places' gap and within 0.04
    // sensor units; a line's weaker peak must be at the other place than
    // its stronger one. Two fingers close together lower each other's
    // filtered peaks to about the threshold; a frame that lost one would
    // read as one finger, whose coordinates may come from different fingers,
    // and restart the count by which a second finger beside a tracked one
    // becomes ready.
    void setTrackedPeakShare(float share) { trackedPeakShare = share; }

    // The candidates; the chosen processor may set their states to 0 through its inserts.
    Point& getPoint1() { return point1; }
    Point& getPoint2() { return point2; }
    int getTouchState() const { return touchState; }

  private:
    // touchState = touch; point1 gets state1, point2 state2.
    void setResult(int touch, int state1, int state2);
    // Scores both candidates on `live`: the lower (ties to point1) ends in point1, and the
    // frame counts as one finger; the other track's readiness goes up by one.
    void keepBestForTrack(Line* live, Line* other);
    // The other track decides: ready means two fingers on one line.
    void checkWithLiveTrack(Line* live, Line* other);
    // Whether the stronger (pos1, v1) and the weaker peak of `line` (0 A, 1
    // B) count as fingers: above the threshold, or by the hysteresis of
    // trackedPeakShare. Remembers the line's peaks for the next frame.
    void countPeaks(int line, const Line* track1, const Line* track2, double pos1, double pos2,
                    float v1, float v2, float threshold, bool& counts1, bool& counts2);

    int touchState = NoFinger;  // result of the last preProc
    Point point1;               // first candidate; the finger after OneFinger
    Point point2;               // second candidate
    bool holdMergedCoordinate = false;
    float trackedPeakShare = 0.0f;      // 0 off
    bool pairSeen[2] = {false, false};  // per line: both peaks counted in the last frame
    double pairPos[2][2] = {};          // and where they were, sensor units
};
