// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Line.h"
#include "Point.h"

// A processor of one touch state of the dual-finger path. It updates the two
// finger tracks from the frame's two candidates and yields two outputs:
// output 1 is always the finger of track 1, output 2 that of track 2, so a
// finger keeps its output number for as long as its track lives. Outputs are
// copied after the inserts and so carry any state an insert cleared; they keep
// their values until the next process call.
class DualTouchState {
  public:
    // p and q are the candidates of the pre-processing (their states may be set to 0 by
    // the track inserts); track1 and track2 are the two tracks, never null.
    virtual void process(Point& p, Point& q, Line* track1, Line* track2) = 0;
    // Output 1 (the finger of track 1).
    virtual Point& getPoint1() = 0;
    // Output 2 (the finger of track 2).
    virtual Point& getPoint2() = 0;
    virtual ~DualTouchState();

  protected:
    DualTouchState() = default;
    DualTouchState(const DualTouchState&) = default;
    DualTouchState& operator=(const DualTouchState&) = default;

    // Releases a track that received no point this frame: cleared once isClear() holds,
    // otherwise the frame is counted with incClean().
    static void releaseTrack(Line* track);
};
