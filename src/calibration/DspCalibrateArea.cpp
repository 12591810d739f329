// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspCalibrateArea.h"

// Gathers stable pointers inside one rectangle, given to Config() as a centre and half sizes, and
// yields their mean position. SaveIfInside() filters what reaches the sums that the averages
// divide by the count. A locked area takes no samples and ignores SaveClear() until it is
// unlocked.
void DspCalibrateArea::Config(double a, double b, double c, double d) {
    lowerA = static_cast<float>(a - c);
    lowerB = static_cast<float>(b - d);
    upperA = static_cast<float>(a + c);
    upperB = static_cast<float>(b + d);
}

bool DspCalibrateArea::IsInside(float a, float b) const {
    // The bounds are open: centre 0.25 with half size 0.25 spans 0 to 0.5, and 0.5 itself is
    // outside.
    return a > lowerA && a < upperA && b > lowerB && b < upperB;
}

bool DspCalibrateArea::IsInside(PointerAB const& p) const {
    return IsInside(p.a, p.b);
}

void DspCalibrateArea::SaveIfInside(PointerAB const& p) {
    if (p.state > 1 && IsInside(p.a, p.b)) Save(p);
}

void DspCalibrateArea::Save(PointerAB const& p) {
    Save(p.a, p.b);
}

void DspCalibrateArea::Save(float a, float b) {
    // A cap rather than a ring: the mean stays that of the first samples.
    if (locked || count >= MAXSAMPLES) return;
    sumA += a;
    sumB += b;
    ++count;
}

void DspCalibrateArea::SaveClear() {
    if (locked) return;
    count = 0;
    sumA = 0.0f;
    sumB = 0.0f;
}

int DspCalibrateArea::GetSaveCount() const {
    // Reads 0 while locked, though the averages still use the real count.
    return locked ? 0 : count;
}

void DspCalibrateArea::Lock(bool lock) {
    locked = lock;
}

float DspCalibrateArea::GetAveSA() const {
    return count > 0 ? sumA / static_cast<float>(count) : 0.0f;
}

float DspCalibrateArea::GetAveSB() const {
    return count > 0 ? sumB / static_cast<float>(count) : 0.0f;
}
