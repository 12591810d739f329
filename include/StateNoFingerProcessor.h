// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DualTouchState.h"
#include "Line.h"
#include "Point.h"

// Processor of NoFinger frames: reports both candidates as they are (state 0)
// and releases both tracks, so a lifted finger's track survives numBreakPoints
// frames (a returning finger continues it) and is cleared in the next.
class StateNoFingerProcessor : public DualTouchState {
  public:
    StateNoFingerProcessor() = default;

    // point1 = p, point2 = q; then track 1 and track 2 are released.
    void process(Point& p, Point& q, Line* track1, Line* track2) override;
    Point& getPoint1() override { return point1; }
    Point& getPoint2() override { return point2; }

  private:
    Point point1;  // output 1
    Point point2;  // output 2
};

// Process-wide no-finger processor that exists from load time; the dual-touch
// merge's dispatch table refers to it until the merge is constructed.
extern StateNoFingerProcessor p1;
