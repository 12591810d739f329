// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "PointerXY.h"

// The part of the screen that reports touches, in normalised screen units
// (0..1, y growing downwards). Area mode 0 excludes points outside the box;
// mode 2 squeezes the whole screen into the box, so only points outside the
// unit square are excluded; any other mode turns the area off. Until the
// first PollSlow() the mode is 0 and the box the whole screen.
class ActiveArea {
  public:
    ActiveArea() = default;

    // Reloads areaMode and the area box from the settings store.
    void PollSlow();

    // Whether (x, y) lies outside the active area: mode 0, outside the box
    // (its border is inside); mode 2, outside the unit square; other modes,
    // never.
    bool isExcluded(float x, float y) const;
    // In mode 2 maps the unit square onto the box; otherwise no change.
    void mapIncludeMode(float& x, float& y) const;
    // An excluded p is reported as not touching (reportState 0) with its
    // position kept for the host to see; any other p is mapped in place.
    void apply(PointerXY& p) const;

  private:
    float areaTop = 0.0f;  // box, screen units
    float areaLeft = 0.0f;
    float areaRight = 1.0f;
    float areaBottom = 1.0f;
    int areaMode = 0;  // 0 box excludes, 2 screen squeezed into box, else off
};
