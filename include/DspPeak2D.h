// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak.h"
#include "DspPeak1D.h"
#include "WrenExport.h"

// A touch candidate in sensor coordinates: one peak on line A (its pos is a)
// and one on line B (its pos is b). Plain record; the default constructor sets
// nothing, so records in static storage start all zero (index 0, not -1).
class WREN_API DspPeak2D {
  public:
    static constexpr int kPoolSize = 100;

    DspPeak1D peakA;
    DspPeak1D peakB;
    int state2D;  // combined touch state 0..2
    bool active;  // true once filled by Copy, false after Clear

    // Process-wide scratch pool, handed out round-robin by getNext(). An entry
    // is reused after kPoolSize further calls, so callers copy out at once.
    static DspPeak2D peeks[kPoolSize];
    static int rp;  // index of the next entry to hand out

    DspPeak2D() {}  // NOLINT: intentionally leaves every field as storage gives it
    DspPeak2D(DspPeak1D const& a, DspPeak1D const& b) { Init(a, b); }

    // Copies both peaks and derives state2D from their one-axis states; active unchanged.
    void Init(DspPeak1D const& a, DspPeak1D const& b);
    // Fills both peaks from finder peaks (state1D 0); state2D and active unchanged.
    void Init(DspPeak const& a, DspPeak const& b);
    void Clear();
    // Copies peaks and state2D; the copy is always active.
    void Copy(DspPeak2D const& other);
    // Euclidean distance in (a, b), with float differences and a double root.
    float Distance(DspPeak2D const& other) const;

    static int CalcState2D(DspPeak1D const& a, DspPeak1D const& b);
    // The weaker of two one-axis states, limited to 0..2.
    static int CalcState2D(int a, int b);

    DspPeak1D const& GetPeakA() const { return peakA; }
    DspPeak1D const& GetPeakB() const { return peakB; }
    int GetState2D() const { return state2D; }
    void SetState2D(int state) { state2D = state; }
    void SetActive(bool isActive) { active = isActive; }
    bool GetActive() const { return active; }

    static DspPeak2D& getNext();
};

// All-zero template from which pool entry 0 is initialised at load.
extern WREN_API DspPeak2D InitPeak2D;
