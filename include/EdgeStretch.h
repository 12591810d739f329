// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "PointerXY.h"

// Pushes screen points that lie in a band along each edge outwards, so that a
// touch near an edge can reach it, and clamps the result to the screen.
//
// Works in normalised screen coordinates (0..1, y growing downwards). Each
// edge has a border (the band's inner edge) and a gain: a coordinate beyond
// the border has its distance from the border multiplied by the gain. One
// setting per edge (edgeStretchLeft, ...Top, ...Right, ...Bottom) sets both:
// gain = (S + 100) / 100 limited to 1..2, border = 0.05 + S / 4000 from its
// edge. Until the first PollSlow() every gain is 1, so push() only clamps.
class EdgeStretch {
  public:
    EdgeStretch() = default;

    // Reloads the four borders and gains from the edge stretch settings.
    void PollSlow();
    // Stretches p.x and p.y in place and clamps them to 0..1; a point exactly
    // on a border stays put. The states of p are not touched.
    void push(PointerXY& p) const;

    // v limited to lo..hi; lo for a NaN.
    static float CLAMP(float v, float lo, float hi);

  private:
    // The band's inner edges, in screen units.
    float leftBorder = 0.05f;
    float rightBorder = 0.95f;
    float topBorder = 0.05f;
    float bottomBorder = 0.95f;
    float rightGain = 1.0f;
    float leftGain = 1.0f;
    float bottomGain = 1.0f;
    float topGain = 1.0f;
};
