// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DualTouchState.h"
#include "Line.h"
#include "Point.h"

// Processor of DualFingerSameLine frames: both fingers share one coordinate,
// so only the assignment of p and q to the tracks is open.
//
//   tracks alive   operation          p goes to track 1 when     insert
//   both           SameLineCompare3   s2 >= s1                   samelineinsert
//   only track 1   SameLineCompare1   IW1(q) >= IW1(p)           insert
//   only track 2   SameLineCompare2   IW2(p) >  IW2(q)           insert
//   none           -                  always                     insert
//
// with s1 = IW1(p) + IW2(q) and s2 = IW1(q) + IW2(p); otherwise q goes to track
// 1 and p to track 2. Any NaN score sends q to track 1. Track 1 is always
// written first. While both tracks live a jump is refused outright (that
// output has state 0) and both directions stay frozen.
class StateDualFingerSameLineProcessor : public DualTouchState {
  public:
    StateDualFingerSameLineProcessor() = default;

    // p and q share their x or their y (both state 2).
    void process(Point& p, Point& q, Line* track1, Line* track2) override;
    Point& getPoint1() override { return point1; }
    Point& getPoint2() override { return point2; }

    // Both tracks alive (see the table above).
    void SameLineCompare3(Point& p, Point& q, Line* track1, Line* track2);
    // Only track 1 alive; equal scores send p to track 1.
    void SameLineCompare1(Point& p, Point& q, Line* track1, Line* track2);
    // Only track 2 alive; equal scores send p to track 2.
    void SameLineCompare2(Point& p, Point& q, Line* track1, Line* track2);

    // Opt-in (holdMergedCoordinate): with both tracks alive, the shared
    // coordinate (one peak on that line, often the two fingers merged) moves
    // both fingers by the same amount, so each keeps its offset from the
    // pair's middle; fingers closing on that line are carried through the
    // bump at the rate their gap closed, never farther apart than the gap
    // at which the line last resolved them; tracks that had already swapped
    // places take the coordinate as it is. With only one track alive, that track takes the nearer
    // candidate (Distance instead of IW in the table above).
    void setHoldMergedCoordinate(bool on) { holdMergedCoordinate = on; }

  private:
    // Ordinary inserts of a into track1, then b into track2; outputs (a, b).
    void assign(Point& a, Point& b, Line* track1, Line* track2);

    // Places the two fingers either side of the shared coordinate: a held
    // pair at the gap its tracks had, fingers closing on that line carried
    // through the bump at the rate their gap closed (see the .cpp).
    void keepOffsets(Point& first, Point& second, Line* track1, Line* track2);
    // Starts a carry from the tracks' last gap (signed, track 1 minus track 2).
    void startCarry(const Line* track1, const Line* track2, bool onY, double gap);

    // Frames past which a carry's count stops growing (its gap is bounded
    // long before); keeps the count finite on a pair held merged for hours.
    static constexpr int kMaxCarryFrames = 1 << 20;

    Point point1;  // output 1
    Point point2;  // output 2
    bool holdMergedCoordinate = false;
    // The carry through one bump (holdMergedCoordinate).
    bool carryOnY = false;   // the shared coordinate is y
    double carryGap = 0.0;   // signed gap when the bump began, sensor units
    double carryRate = 0.0;  // signed change of the gap a frame, sensor units
    int carryFrames = 0;     // frames of the bump so far; 0: no carry
    double carried1 = 0.0;   // track 1's coordinate written last frame
    double carried2 = 0.0;   // track 2's coordinate written last frame
};
