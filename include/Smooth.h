// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "ActiveArea.h"
#include "EdgeStretch.h"
#include "PointerAB.h"
#include "PointerSmoother.h"
#include "PointerXY.h"

// Output end of the single-touch path: smooths the frame's sensor pointer
// (see PointerSmoother), maps it to the screen through the calibration,
// stretches the edges, applies the orientation and the active area, and
// stores it as the frame's first output point in the facade.
//
// The orientation member is 0 (no rotation) and nothing changes it.
class Smooth {
  public:
    static constexpr int kHistorySize = PointerSmoother::kHistorySize;  // raw inputs kept
    static constexpr int kRecentSize = PointerSmoother::kRecentSize;    // window averages kept

    // A copy of every output point; nothing in the library reads it.
    static PointerXY pointer1;

    Smooth() = default;

    // Reloads framesPerPoll, smoothRadius, smoothTime and the active area
    // from the settings store, then polls the edge stretch.
    void PollSlow();
    // One frame's pointer in sensor coordinates (state 0..2, a and b 0..1).
    // The two unnamed arguments are unused. With skipOutput non-zero only the
    // smoothing stages run; otherwise the point is mapped and stored through
    // DspLib::setOutData with touch count 1 when its report state is above 0.
    void push(PointerAB const& in, int, int, int skipOutput);

    // Rotates p by o quarter turns: o mod 4 (remainder of the integer
    // division of o + 4 by 4) of 1 gives (1 - y, x), 2 (1 - x, 1 - y),
    // 3 (y, 1 - x); 0, and any o below -4, leave p as it is.
    static void Orientation(PointerXY& p, int o);
    // Whether (x, y) lies outside the active area (see ActiveArea).
    bool isExcluded(float x, float y) const { return area.isExcluded(x, y); }
    // In area mode 2 maps the unit square into the box; otherwise no change.
    void mapIncludeMode(float& x, float& y) const { area.mapIncludeMode(x, y); }

    // Inspection: the result of the smoothing stages and the mapped output
    // point of the last push, and the window in force (frames).
    PointerAB const& GetSmoothed() const { return smoother.GetSmoothed(); }
    PointerXY const& GetOutput() const { return outputPoint; }
    int GetWindow() const { return smoother.GetWindow(); }

  private:
    void emit();

    PointerSmoother smoother;
    int orientation = 0;    // quarter turns applied to output points
    PointerXY outputPoint;  // the mapped result
    EdgeStretch edgeStretch;
    ActiveArea area;
};
