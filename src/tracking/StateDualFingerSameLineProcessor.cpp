// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "StateDualFingerSameLineProcessor.h"

#include <algorithm>
#include <cmath>

void StateDualFingerSameLineProcessor::process(Point& p, Point& q, Line* track1, Line* track2) {
    const bool live1 = track1->getLength() > 0;
    const bool live2 = track2->getLength() > 0;
    if (live1 && live2) {
        SameLineCompare3(p, q, track1, track2);
    } else if (live1) {
        SameLineCompare1(p, q, track1, track2);
    } else if (live2) {
        SameLineCompare2(p, q, track1, track2);
    } else {
        assign(p, q, track1, track2);
    }
}

void StateDualFingerSameLineProcessor::SameLineCompare3(Point& p, Point& q, Line* track1,
                                                        Line* track2) {
    const double straight = track1->IW(p) + track2->IW(q);
    const double swapped = track1->IW(q) + track2->IW(p);
    Point& first = swapped >= straight ? p : q;
    Point& second = swapped >= straight ? q : p;
    if (holdMergedCoordinate) keepOffsets(first, second, track1, track2);
    track1->samelineinsert(first);
    track2->samelineinsert(second);
    point1.copy(first);
    point2.copy(second);
}

namespace {

// Frames of each of the two spans whose mean gaps between the tracks are
// compared: the latest ones and those just before them.
constexpr int kGapFrames = 4;
// A mean gap that shrank by more than this from the earlier span to the
// latest (sensor units; 1.8 mm on a 223 mm line, 1 mm on a 126 mm one)
// belongs to fingers passing each other on that line, whose bump is the
// crossing itself: they are carried through it at the rate the gap closed
// (a held pair keeps its gap). Means, since at FWHM 4 a close
// pair's gap reads 0.005 apart from frame to frame: one gap against another
// took a held pair for a crossing in one frame of four.
constexpr double kClosingLimit = 0.008;

double coordinate(const Point& p, bool onY) {
    return onY ? p.y : p.x;
}

// The tracks' mean distance on one coordinate over `count` points, the
// latest of them `back` points before their last ones. Unsigned unless
// `withSign` (track 1 minus track 2, which way the gap moves): unsigned,
// tracks that took each other's places have closed in too.
double meanGap(const Line* track1, const Line* track2, bool onY, int back, int count,
               bool withSign = false) {
    double sum = 0.0;
    for (int k = back; k < back + count; ++k) {
        const Point& a = track1->getPoint(track1->prePos() - k + Line::kRingSize);
        const Point& b = track2->getPoint(track2->prePos() - k + Line::kRingSize);
        const double gap = coordinate(a, onY) - coordinate(b, onY);
        sum += withSign ? gap : std::fabs(gap);
    }
    return sum / count;
}

}  // namespace

void StateDualFingerSameLineProcessor::keepOffsets(Point& first, Point& second, Line* track1,
                                                   Line* track2) {
    const bool onY = first.y == second.y;
    if (!onY && first.x != second.x) {
        carryFrames = 0;
        return;
    }
    const double last1 = coordinate(track1->getLastPoint(), onY);
    const double last2 = coordinate(track2->getLastPoint(), onY);
    // Tracks whose last points are what the carry wrote last frame are still
    // in the same bump; anything else (a frame that resolved them, a refused
    // jump, the other line) starts a new carry.
    const bool carrying =
        carryFrames > 0 && carryOnY == onY && last1 == carried1 && last2 == carried2;
    if (!carrying) startCarry(track1, track2, onY, last1 - last2);
    if (carryFrames < kMaxCarryFrames) ++carryFrames;
    // Constant-velocity prediction of the gap (as an alpha-beta tracker
    // predicts: Bar-Shalom, Tracking and Data Association), bounded by the gap
    // at which the line last resolved the fingers: fingers passing each other
    // come out of the bump that far apart on the other sides, and a pinch
    // that closes and stops is not carried further than that.
    const double bound = std::fabs(carryGap);
    const double gap = std::clamp(carryGap + carryRate * carryFrames, -bound, bound);
    double& c1 = onY ? first.y : first.x;
    double& c2 = onY ? second.y : second.x;
    const double shared = c1;
    c1 = shared + gap / 2.0;
    c2 = shared - gap / 2.0;
    carried1 = c1;
    carried2 = c2;
}

void StateDualFingerSameLineProcessor::startCarry(const Line* track1, const Line* track2, bool onY,
                                                  double gap) {
    carryOnY = onY;
    carryGap = gap;
    carryRate = 0.0;
    carryFrames = 0;
    // Two spans of up to kGapFrames points each, as many as both tracks hold.
    const int held = std::min(track1->getLength(), track2->getLength());
    const int span = std::min(kGapFrames, held / 2);
    if (span == 0 || meanGap(track1, track2, onY, 0, span) >=
                         meanGap(track1, track2, onY, span, span) - kClosingLimit)
        return;  // a held pair: each finger keeps its offset
    const double latest = meanGap(track1, track2, onY, 0, span, true);
    const double earlier = meanGap(track1, track2, onY, span, span, true);
    const double rate = (latest - earlier) / span;
    if (rate * gap < 0.0) {
        carryRate = rate;
        return;
    }
    // The tracks took each other's places before the line lost a peak (most
    // often a pairing that swapped them in a frame the line resolved them
    // close together): carried on, they would part as the ghost pair. They
    // meet at the bump's middle instead.
    carryGap = 0.0;
}

void StateDualFingerSameLineProcessor::SameLineCompare1(Point& p, Point& q, Line* track1,
                                                        Line* track2) {
    if (track1->ChoiceCost(q, holdMergedCoordinate) >=
        track1->ChoiceCost(p, holdMergedCoordinate)) {
        assign(p, q, track1, track2);
    } else {
        assign(q, p, track1, track2);
    }
}

void StateDualFingerSameLineProcessor::SameLineCompare2(Point& p, Point& q, Line* track1,
                                                        Line* track2) {
    if (track2->ChoiceCost(p, holdMergedCoordinate) > track2->ChoiceCost(q, holdMergedCoordinate)) {
        assign(p, q, track1, track2);
    } else {
        assign(q, p, track1, track2);
    }
}

void StateDualFingerSameLineProcessor::assign(Point& a, Point& b, Line* track1, Line* track2) {
    track1->insert(a);
    track2->insert(b);
    point1.copy(a);
    point2.copy(b);
}
