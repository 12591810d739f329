// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "PointerAB.h"

// A rectangle in sensor coordinates (a on line A, b on line B, 0..1) that
// sums the press samples falling strictly inside it and hands out their mean.
// The calibration engine uses four of them as quadrant targets and one as
// the centre cancel gesture.
//
// Locking freezes an area: saves and clears are ignored and the count reads
// 0, while the averages of the frozen sums stay readable.
//
// A freshly built area is unlocked and empty, with all bounds 0, so nothing
// lies inside it until Config() is called.
class DspCalibrateArea {
  public:
    // Samples summed at most; later ones are dropped until SaveClear().
    static constexpr int MAXSAMPLES = 400;

    DspCalibrateArea() = default;

    // Centre (a, b), half-width c along A, half-height d along B. Each bound is
    // computed in double and stored as float.
    void Config(double a, double b, double c, double d);
    // True when a and b lie strictly between the bounds.
    bool IsInside(float a, float b) const;
    // IsInside(p.a, p.b), whatever p.state.
    bool IsInside(PointerAB const& p) const;
    // Saves p when it is a press (state > 1) lying inside.
    void SaveIfInside(PointerAB const& p);
    void Save(PointerAB const& p);
    // Adds one sample unless the area is locked or already holds MAXSAMPLES.
    void Save(float a, float b);
    // Empties an unlocked area; a locked one keeps its samples.
    void SaveClear();
    // Samples summed, 0 while locked.
    int GetSaveCount() const;
    void Lock(bool locked);
    // Mean A (B) of the summed samples in float, locked or not; 0 when empty.
    float GetAveSA() const;
    float GetAveSB() const;

  private:
    float lowerA = 0.0f;  // exclusive bounds, sensor units
    float lowerB = 0.0f;
    float upperA = 0.0f;
    float upperB = 0.0f;
    bool locked = false;
    int count = 0;  // samples summed, 0..MAXSAMPLES
    float sumA = 0.0f;
    float sumB = 0.0f;
};
