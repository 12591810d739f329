// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DualFingerPreProcess.h"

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

}  // namespace

int DualFingerPreProcess::preProc(const DspPeak2D& first, const DspPeak2D& second, Line* track1,
                                  Line* track2, float thresholdA, float thresholdB) {
    float vA1 = 0.0f;
    float vA2 = 0.0f;
    float vB1 = 0.0f;
    float vB2 = 0.0f;
    pairByStrength(first.GetPeakA(), second.GetPeakA(), point1.x, point2.x, vA1, vA2);
    pairByStrength(first.GetPeakB(), second.GetPeakB(), point1.y, point2.y, vB1, vB2);

    // Negated comparisons so that a NaN value never counts as a peak.
    if (!(vA1 > thresholdA) || !(vB1 > thresholdB)) {
        setResult(NoFinger, 0, 0);
        return touchState;
    }
    const bool twoOnA = vA2 > thresholdA;
    const bool twoOnB = vB2 > thresholdB;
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
    if (live->IW(point1) > live->IW(point2)) point1.copy(point2);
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
