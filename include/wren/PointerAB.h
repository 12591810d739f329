// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "WrenExport.h"

// A pointer in sensor coordinates: a on line A, b on line B, both 0..1.
class WREN_API PointerAB {
  public:
    int state = 0;  // touch state 0 none, 1 touch, 2 press
    float a = 0.5f;
    float b = 0.5f;

    PointerAB() { Clear(); }

    void Clear() { init(0, 0.5f, 0.5f); }
    void init(int newState, float newA, float newB) {
        state = newState;
        a = newA;
        b = newB;
    }
    void Copy(PointerAB const& other) { init(other.state, other.a, other.b); }
};
