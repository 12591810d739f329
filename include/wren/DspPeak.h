// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "WrenExport.h"

// One peak on one sensor line as the peak finder reports it.
class WREN_API DspPeak {
  public:
    int index = -1;      // sample index of the peak's centre; -1 means no peak
    float pos = 0.5f;    // position along the line, 0.0 (first sample) to 1.0 (last)
    float value = 0.0f;  // corrected peak height, in filtered-line units (those of Threshold)

    DspPeak() { Clear(); }

    void Clear() {
        index = -1;
        pos = 0.5f;
        value = 0.0f;
    }
    void Set(int newIndex, float newPos, float newValue) {
        index = newIndex;
        pos = newPos;
        value = newValue;
    }
    void Set(DspPeak const& other) { Set(other.index, other.pos, other.value); }
};
