// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DualTouchState.h"
#include "Line.h"
#include "Point.h"

// Processor of DualFinger frames (two peaks on each line). The four peaks
// allow two readings: the strength pairing {p, q} and the crossed one {r, s}
// with r = (p.x, q.y), s = (q.x, p.y); one of them is the ghost. The tracks'
// scores decide the reading and which finger continues which track:
//
//   tracks alive    decision
//   both            Compare2: cheapest of four assignments to (track 1, track 2)
//   only track 1    Compare1 with track 1 live, track 2 new
//   only track 2    Compare1 with track 2 live, track 1 new
//   none            p starts track 1, q starts track 2
class StateDualFingerProcessor : public DualTouchState {
  public:
    StateDualFingerProcessor() = default;

    // p pairs the stronger peaks of both lines, q the weaker ones (both state 2).
    void process(Point& p, Point& q, Line* track1, Line* track2) override;
    Point& getPoint1() override { return point1; }
    Point& getPoint2() override { return point2; }

    // Two live tracks. Costs, each the sum of both tracks' IW:
    //   c1 (p, q)   c2 (q, p)   c3 (r, s)   c4 (s, r)      as (track 1, track 2)
    // The lowest wins, ties to the earlier; c4 if a NaN cost leaves none lowest. Inserts
    // into track 1, then track 2; outputs are the inserted points.
    void Compare2(Point& p, Point& q, Point& r, Point& s, Line* track1, Line* track2);
    // One live track: p, q, r, s are scored on `live` alone; the lowest (ties to the
    // earlier, s if a NaN score leaves none lowest) goes to `live`, its partner in the same
    // reading (p-q, r-s) to `other`, in that order. Outputs follow the tracks:
    // liveIsTrack1 says whether `live` is track 1.
    void Compare1(Point& p, Point& q, Point& r, Point& s, Line* live, Line* other,
                  bool liveIsTrack1);
    // Opt-in (holdMergedCoordinate): Compare1 scores each candidate by its
    // least distance from the live track's last four points. The second
    // finger of a pair usually lands within a few samples of the first on
    // each line, and while it rises its bump merges with the first's: the
    // track moves towards it, and the direction it learns from that step
    // favours the ghost reading in the first frame that resolves both (a
    // diagonal pair 18 mm apart at FWHM 4 was held in the ghost reading for
    // its whole hold); its last point alone, pulled halfway, may too (14 mm).
    void setHoldMergedCoordinate(bool on) { byDistance = on; }

  private:
    // Inserts a into track1, then b into track2; outputs (a, b).
    void assign(Point& a, Point& b, Line* track1, Line* track2);

    Point point1;  // output 1
    Point point2;  // output 2
    bool byDistance = false;
};
