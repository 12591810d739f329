// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspMergePeak2DRing.h"
#include "DspPeak.h"
#include "DspPeak1D.h"
#include "DspPeak2D.h"
#include "PointerAB.h"

// Calibration capture: hands the calibration engine one sensor pointer per
// completed frame, with state 2 only when the touch has held still (indices
// within one sample) with peaks above 10.0 on both lines for the last eight
// frames, and state 0 otherwise. Its position is that of the middle of the
// eight-frame window. Runs on every frame, in every sense mode; the engine
// decides what to do with the pointers.
class DspMergeCalib {
  public:
    static constexpr int kLineSlots = 4;

    // Starts with the window empty and every record cleared.
    DspMergeCalib();

    // One line's primary peak (lineIndex 0 line A, 1 line B; indices 0..3
    // are recorded, others ignored). lastLine completes the frame: the pair of
    // slots 0 and 1 enters the window and the resulting pointer goes to the
    // calibration engine. A count of 0 or less empties the window instead.
    void push(int count, int lineIndex, bool lastLine, DspPeak peak);
    // Runs the window for one completed frame and sets the current entry:
    // the window's middle entry, with state 2 when the window is stable.
    void ProcessCalibFinger(DspPeak2D const& candidate);
    // The calibration engine's slow poll.
    void PollSlow();

    // Inspection.
    DspPeak2D const& GetCurrent() const { return current; }
    PointerAB const& GetPointer() const { return pointer; }
    DspMergePeak2DRing const& GetRing() const { return ring; }

  private:
    DspPeak2D current;  // window's middle entry of the current frame
    DspMergePeak2DRing ring;
    DspPeak1D lines[kLineSlots];  // last primary peak per line index
    DspPeak2D candidate;          // pair of slots 0 and 1 of the frame
    PointerAB pointer;            // handed to the calibration engine
};
