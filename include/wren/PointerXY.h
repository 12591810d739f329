// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "PointerAB.h"
#include "WrenExport.h"

// A pointer in normalised screen coordinates (x from the left, y from the top, 0..1).
class WREN_API PointerXY {
  public:
    int state = 0;        // touch state of the source pointer
    int reportState = 0;  // state shown to the host; forced to 0 in an excluded area
    float x = 0.5f;
    float y = 0.5f;

    PointerXY() { Clear(); }

    void Clear() {
        state = 0;
        reportState = 0;
        x = 0.5f;
        y = 0.5f;
    }
    // Seeds a screen point from a sensor pointer (x = a, y = b) before mapping.
    void Copy(PointerAB const& p) {
        state = p.state;
        reportState = p.state;
        x = p.a;
        y = p.b;
    }
    void Copy(PointerXY const& other) {
        state = other.state;
        reportState = other.reportState;
        x = other.x;
        y = other.y;
    }
};
