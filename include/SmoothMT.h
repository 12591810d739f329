// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "ActiveArea.h"
#include "EdgeStretch.h"
#include "PointerAB.h"
#include "PointerSmoother.h"
#include "PointerXY.h"

// Output end of the dual-touch path, one instance per finger. Each push
// smooths the finger's sensor pointer (see PointerSmoother), maps it to the
// screen with the calibration, stretches the edges, applies the orientation
// and the active area. The finger-1 instance parks its point in
// SmoothMT::pointer1; the finger-2 instance then stores both points in the
// frame's output record, so finger 1 must be pushed first in every frame.
//
// The orientation member is never changed after construction (it stays 0),
// so the orientation step leaves points as they are; no setter is offered.
class SmoothMT {
  public:
    static constexpr int kHistorySize = PointerSmoother::kHistorySize;  // raw input pointers kept
    static constexpr int kRecentSize =
        PointerSmoother::kRecentSize;  // window averages kept for the three-frame stage

    // Finger roles for push().
    static constexpr int kRoleFinger1 = 0;
    static constexpr int kRoleFinger2 = 1;

    // Finger 1's output point of the current frame, read by the finger-2
    // instance. Starts cleared.
    static PointerXY pointer1;

    SmoothMT() = default;

    // Reloads framesPerPoll, smoothRadius, smoothTime and the active area
    // from the settings store, then the edge stretch's settings. window =
    // smoothTime (seconds) x framesPerPoll, truncated towards zero; a NaN
    // product counts as 0 and one beyond the int range saturates.
    void PollSlow();

    // One frame for this finger. The two middle arguments are unused. role 0
    // (finger 1) leaves the output point in pointer1; role 1 (finger 2)
    // writes pointer1 and this point to DspLib::setOutData, counting a finger
    // only when its reportState is above 1; any other role only advances the
    // smoothing history.
    void push(PointerAB const& in, int, int, int role);

    // Rotates p by o quarter turns within the unit square, as
    // Smooth::Orientation does; o in -4..-1 acts as o + 4, an o below -4
    // leaves p unchanged.
    static void Orientation(PointerXY& p, int o);
    // Whether (x, y), in screen units, lies outside the active area: mode 0
    // tests the area box (its border counts as inside), mode 2 the unit
    // square, any other mode never excludes.
    bool isExcluded(float x, float y) const { return area.isExcluded(x, y); }
    // In mode 2 maps the unit square onto the area box; otherwise no change.
    void mapIncludeMode(float& x, float& y) const { area.mapIncludeMode(x, y); }

  private:
    // Map, edge stretch, orientation and active area into out.
    void output(PointerXY& out);

    PointerSmoother smoother;
    PointerXY firstOut;   // output point while playing finger 1
    PointerXY secondOut;  // output point while playing finger 2
    EdgeStretch edgeStretch;
    int orientation = 0;  // quarter turns, see Orientation()
    ActiveArea area;
};
