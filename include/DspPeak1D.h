// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak.h"
#include "WrenExport.h"

// A peak on one axis with a one-axis state; the element of DspPeak2D.
// Deliberately has no constructor: a default-constructed record is not
// initialised (a record in static storage is all zero), and its owner writes
// it with Init, Copy or Clear before reading it.
class WREN_API DspPeak1D {
  public:
    int index;
    float pos;
    float value;
    int state1D;  // every producer sets 0

    void Init(int newIndex, float newPos, float newValue, int newState1D) {
        index = newIndex;
        pos = newPos;
        value = newValue;
        state1D = newState1D;
    }
    void Copy(DspPeak1D const& other) { Init(other.index, other.pos, other.value, other.state1D); }
    void Copy(DspPeak const& other) { Init(other.index, other.pos, other.value, 0); }
    // Note: pos clears to 0.0 here, unlike DspPeak's 0.5.
    void Clear() { Init(-1, 0.0f, 0.0f, 0); }

    int GetIndex() const { return index; }
    float GetPos() const { return pos; }
    float GetValue() const { return value; }
    int GetState1D() const { return state1D; }
};
