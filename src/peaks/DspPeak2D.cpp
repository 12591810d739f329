// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspPeak2D.h"

#include <cmath>

// Pairs two one-dimensional peaks into one 2D peak, grades the pair by its weaker state, and hands
// out instances from a ring of reused slots.
void DspPeak2D::Init(DspPeak1D const& a, DspPeak1D const& b) {
    peakA.Copy(a);
    peakB.Copy(b);
    state2D = CalcState2D(peakA, peakB);
}

// Leaves state2D and active as they were, unlike the overload above, which derives state2D.
void DspPeak2D::Init(DspPeak const& a, DspPeak const& b) {
    peakA.Copy(a);
    peakB.Copy(b);
}

void DspPeak2D::Clear() {
    peakA.Clear();
    peakB.Clear();
    state2D = 0;
    active = false;
}

void DspPeak2D::Copy(DspPeak2D const& other) {
    peakA.Copy(other.peakA);
    peakB.Copy(other.peakB);
    state2D = other.state2D;
    // Set even when other is inactive.
    active = true;
}

float DspPeak2D::Distance(DspPeak2D const& other) const {
    const float dA = peakA.pos - other.peakA.pos;
    const float dB = peakB.pos - other.peakB.pos;
    return static_cast<float>(
        std::sqrt(static_cast<double>(dA) * dA + static_cast<double>(dB) * dB));
}

int DspPeak2D::CalcState2D(DspPeak1D const& a, DspPeak1D const& b) {
    return CalcState2D(a.state1D, b.state1D);
}

// The lower state decides: 3 and 1 give 1, 2 and 5 give 2.
int DspPeak2D::CalcState2D(int a, int b) {
    if (a <= 0 || b <= 0) return 0;
    if (a <= 1 || b <= 1) return 1;
    return 2;
}

DspPeak2D& DspPeak2D::getNext() {
    // The slot is not cleared here, and its turn comes again after kPoolSize calls.
    const int taken = rp;
    rp = (rp + 1) % kPoolSize;
    return peeks[taken];
}
