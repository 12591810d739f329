// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak2D.h"

// The last eight touch candidates, for the calibration capture's stability
// test. Hands out its middle entry, so that the position passed on comes from
// the middle of the window rather than the newest frame.
class DspMergePeak2DRing {
  public:
    static constexpr int kSize = 8;
    static constexpr float kMinValue =
        10.0f;  // peak height every entry must exceed, filtered units

    // Starts empty, with every entry cleared.
    DspMergePeak2DRing();

    // Empties the window; the entries keep their content.
    void Clear();
    // Appends a copy of p (marked active), overwriting the oldest entry once full.
    void push(DspPeak2D const& p);
    // Copies the entry filled / 2 back from the next write position (with a
    // full window the fourth most recent) into out. False, out untouched,
    // when the window is empty.
    bool Pop(DspPeak2D& out) const;
    // True when the window is full, every entry has a peak on both lines
    // (index >= 0) above 10.0, and the indices on each line spread by at
    // most one sample.
    bool IsStable() const;

    int GetFilled() const { return filled; }

  private:
    DspPeak2D entries[kSize];
    int filled = 0;    // entries pushed since the last Clear, up to 8
    int writePos = 0;  // entry the next push overwrites
};
