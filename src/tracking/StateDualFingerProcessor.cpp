// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "StateDualFingerProcessor.h"

namespace {

constexpr int kReadings = 4;

// Points of a lone track a newcomer is compared against (see
// setHoldMergedCoordinate): the newcomer's rise, and the frames it takes to
// stand clear of the track's bump, merge the two for up to about three.
constexpr int kLandingPoints = 4;

// The least distance from p to the track's last kLandingPoints points.
double nearestRecent(const Line& track, const Point& p) {
    const int points = track.getLength() < kLandingPoints ? track.getLength() : kLandingPoints;
    double best = track.Distance(p);
    for (int k = 1; k < points; ++k) {
        const double d = track.getPoint(track.prePos() - k + Line::kRingSize).distance(p);
        if (d < best) best = d;
    }
    return best;
}

// Index of the first entry at or below all others; the last index when none
// is (a NaN compares false with everything, so any NaN lands here).
int lowestOrLast(const double (&cost)[kReadings]) {
    for (int i = 0; i < kReadings; ++i) {
        bool lowest = true;
        for (int j = 0; j < kReadings; ++j) {
            if (!(cost[i] <= cost[j])) lowest = false;
        }
        if (lowest) return i;
    }
    return kReadings - 1;
}

}  // namespace

void StateDualFingerProcessor::process(Point& p, Point& q, Line* track1, Line* track2) {
    Point r(p.x, q.y, 2);
    Point s(q.x, p.y, 2);
    const bool live1 = track1->getLength() > 0;
    const bool live2 = track2->getLength() > 0;
    if (live1 && live2) {
        Compare2(p, q, r, s, track1, track2);
    } else if (live1) {
        Compare1(p, q, r, s, track1, track2, true);
    } else if (live2) {
        Compare1(p, q, r, s, track2, track1, false);
    } else {
        assign(p, q, track1, track2);
    }
}

void StateDualFingerProcessor::Compare2(Point& p, Point& q, Point& r, Point& s, Line* track1,
                                        Line* track2) {
    Point* const forTrack1[kReadings] = {&p, &q, &r, &s};
    Point* const forTrack2[kReadings] = {&q, &p, &s, &r};
    double cost[kReadings] = {};
    for (int i = 0; i < kReadings; ++i) {
        cost[i] = track1->IW(*forTrack1[i]) + track2->IW(*forTrack2[i]);
    }
    const int best = lowestOrLast(cost);
    assign(*forTrack1[best], *forTrack2[best], track1, track2);
}

void StateDualFingerProcessor::Compare1(Point& p, Point& q, Point& r, Point& s, Line* live,
                                        Line* other, bool liveIsTrack1) {
    Point* const candidate[kReadings] = {&p, &q, &r, &s};
    Point* const partner[kReadings] = {&q, &p, &s, &r};
    double cost[kReadings] = {};
    for (int i = 0; i < kReadings; ++i)
        cost[i] = byDistance ? nearestRecent(*live, *candidate[i]) : live->IW(*candidate[i]);
    const int best = lowestOrLast(cost);
    Point& mine = *candidate[best];
    Point& theirs = *partner[best];
    live->insert(mine);
    other->insert(theirs);
    point1.copy(liveIsTrack1 ? mine : theirs);
    point2.copy(liveIsTrack1 ? theirs : mine);
}

void StateDualFingerProcessor::assign(Point& a, Point& b, Line* track1, Line* track2) {
    track1->insert(a);
    track2->insert(b);
    point1.copy(a);
    point2.copy(b);
}
