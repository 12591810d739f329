// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DualFingerPreProcess.h"

#include <algorithm>
#include <cmath>

namespace {

// One line's two peaks ordered by strength: the stronger gives pos1/v1. Ties
// go to `second`, so equal peaks keep a fixed, input-order-independent rule.
void pairByStrength(const DspPeak1D& first, const DspPeak1D& second, double& pos1, double& pos2,
                    float& v1, float& v2) {
    const bool firstStronger = first.GetValue() > second.GetValue();
    const DspPeak1D& strong = firstStronger ? first : second;
    const DspPeak1D& weak = firstStronger ? second : first;
    pos1 = strong.GetPos();
    pos2 = weak.GetPos();
    v1 = strong.GetValue();
    v2 = weak.GetValue();
}

// The shared coordinate was copied from one candidate to the other, so a NaN
// position is shared too; plain == would miss it and leave the frame
// unclassified.
bool sameCoordinate(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// A peak followed from one frame to the next moves by less than this
// (sensor units: 1.6 samples of a 40-sample line; a finger at 200 mm/s moves
// about 0.4 sample a frame at 100 Hz).
constexpr double kPlaceGate = 0.04;

// How near a peak must come to one of two places t1, t2 to be at it: within
// half their gap (so it is nearer that one) and within kPlaceGate.
double reachOf(double t1, double t2) {
    return std::min(0.5 * std::fabs(t1 - t2), kPlaceGate);
}

bool atOnePlace(double p, double t1, double t2) {
    const double reach = reachOf(t1, t2);
    return std::fabs(p - t1) < reach || std::fabs(p - t2) < reach;
}

// p and q each at a different one of the places.
bool atBothPlaces(double p, double q, double t1, double t2) {
    const double reach = reachOf(t1, t2);
    const bool straight = std::fabs(p - t1) < reach && std::fabs(q - t2) < reach;
    const bool crossed = std::fabs(p - t2) < reach && std::fabs(q - t1) < reach;
    return straight || crossed;
}

}  // namespace

void DualFingerPreProcess::countPeaks(int line, const Line* track1, const Line* track2, double pos1,
                                      double pos2, float v1, float v2, float threshold,
                                      bool& counts1, bool& counts2) {
    // Negated comparisons so that a NaN value never counts as a peak.
    counts1 = v1 > threshold;
    counts2 = v2 > threshold;
    if (!(trackedPeakShare > 0.0f)) return;
    // The places: where both tracks were in the last frame, else where this
    // line's two peaks were when both counted.
    const bool tracked = track1->getLength() > 0 && track2->getLength() > 0 &&
                         track1->getCleanCount() == 0 && track2->getCleanCount() == 0;
    double t1 = pairPos[line][0];
    double t2 = pairPos[line][1];
    if (tracked) {
        t1 = line == 0 ? track1->getLastPoint().x : track1->getLastPoint().y;
        t2 = line == 0 ? track2->getLastPoint().x : track2->getLastPoint().y;
    }
    if (tracked || pairSeen[line]) {
        const float lower = trackedPeakShare * threshold;
        counts1 = counts1 || (v1 > lower && atOnePlace(pos1, t1, t2));
        counts2 = counts2 || (v2 > lower && atBothPlaces(pos1, pos2, t1, t2));
    }
    pairSeen[line] = counts1 && counts2;
    pairPos[line][0] = pos1;
    pairPos[line][1] = pos2;
}

int DualFingerPreProcess::preProc(const DspPeak2D& first, const DspPeak2D& second, Line* track1,
                                  Line* track2, float thresholdA, float thresholdB) {
    float vA1 = 0.0f;
    float vA2 = 0.0f;
    float vB1 = 0.0f;
    float vB2 = 0.0f;
    pairByStrength(first.GetPeakA(), second.GetPeakA(), point1.x, point2.x, vA1, vA2);
    pairByStrength(first.GetPeakB(), second.GetPeakB(), point1.y, point2.y, vB1, vB2);

    bool oneOnA = false;
    bool twoOnA = false;
    bool oneOnB = false;
    bool twoOnB = false;
    countPeaks(0, track1, track2, point1.x, point2.x, vA1, vA2, thresholdA, oneOnA, twoOnA);
    countPeaks(1, track1, track2, point1.y, point2.y, vB1, vB2, thresholdB, oneOnB, twoOnB);
    if (!oneOnA || !oneOnB) {
        setResult(NoFinger, 0, 0);
        return touchState;
    }
    if (twoOnA && twoOnB) {
        setResult(DualFinger, 2, 2);
        return touchState;
    }
    if (twoOnA && vB2 <= thresholdB) {
        point2.y = point1.y;
        firstCheck(track1, track2);
        return touchState;
    }
    if (vA2 <= thresholdA && twoOnB) {
        point2.x = point1.x;
        firstCheck(track1, track2);
        return touchState;
    }
    // A plain one-finger frame restarts the count of a track that is not yet ready.
    if (!track1->getReady()) track1->readyClear();
    if (!track2->getReady()) track2->readyClear();
    setResult(OneFinger, 2, 0);
    return touchState;
}

void DualFingerPreProcess::firstCheck(Line* track1, Line* track2) {
    if (!sameCoordinate(point1.x, point2.x) && !sameCoordinate(point1.y, point2.y)) return;
    if (track1->getLength() > 0) {
        checkWithLiveTrack(track1, track2);
    } else if (track2->getLength() > 0) {
        checkWithLiveTrack(track2, track1);
    } else {
        setResult(DualFingerSameLine, 2, 2);
    }
}

void DualFingerPreProcess::checkWithLiveTrack(Line* live, Line* other) {
    // The second peak must persist for numDiscardDots frames beside a lone track before
    // it counts as a second finger; a track that already holds a finger is ready at once.
    if (other->getReady()) {
        setResult(DualFingerSameLine, 2, 2);
    } else {
        keepBestForTrack(live, other);
    }
}

void DualFingerPreProcess::keepBestForTrack(Line* live, Line* other) {
    const bool sharedY = holdMergedCoordinate && sameCoordinate(point1.y, point2.y);
    if (live->ChoiceCost(point1, holdMergedCoordinate) >
        live->ChoiceCost(point2, holdMergedCoordinate)) {
        point1.copy(point2);
    }
    if (holdMergedCoordinate) {
        const Point& last = live->getLastPoint();
        if (sharedY) {
            point1.y = last.y;
        } else {
            point1.x = last.x;
        }
    }
    other->readyinc();
    setResult(OneFinger, 2, 0);
}

void DualFingerPreProcess::setResult(int touch, int state1, int state2) {
    touchState = touch;
    point1.state = state1;
    point2.state = state2;
}
