// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DualTouchState.h"
#include "Line.h"
#include "Point.h"

// Processor of OneFinger frames: p is the finger (state 2), q the other
// candidate (state 0). The finger continues the track it fits best:
//
//   tracks alive    finger goes to                  released   outputs (1, 2)
//   both            track 1 if IW2 > IW1, else 2    the other  (p, q) / (q, p)
//   only track 1    track 1                         none       (p, q)
//   only track 2    track 2                         none       (q, p)
//   none            track 1                         none       (p, q)
//
// Ties and NaN scores go to track 2. An empty track is left alone, so its
// readiness counter survives one-finger frames.
class StateOneFingerProcessor : public DualTouchState {
  public:
    StateOneFingerProcessor() = default;

    // Inserts p into one track (ordinary insert, with de-noising) per the table above.
    void process(Point& p, Point& q, Line* track1, Line* track2) override;
    Point& getPoint1() override { return point1; }
    Point& getPoint2() override { return point2; }

  private:
    void toTrack1(Point& p, Point& q, Line* track1);
    void toTrack2(Point& p, Point& q, Line* track2);

    Point point1;  // output 1
    Point point2;  // output 2
};
