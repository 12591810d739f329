// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspMergeCalib.h"

#include "DspCalibrate.h"

DspMergeCalib::DspMergeCalib() {
    // The peak records have no constructor of their own; clear them so that a
    // frame whose line A never arrived pairs a cleared slot, not garbage.
    current.Clear();
    for (DspPeak1D& line : lines) line.Clear();
    candidate.Clear();
}

void DspMergeCalib::push(int count, int lineIndex, bool lastLine, DspPeak peak) {
    if (count <= 0) {
        ring.Clear();
        return;
    }
    if (lineIndex >= 0 && lineIndex < kLineSlots)
        lines[lineIndex].Init(peak.index, peak.pos, peak.value, 0);
    if (!lastLine) return;

    candidate.Init(lines[0], lines[1]);
    ProcessCalibFinger(candidate);
    pointer.init(current.GetState2D(), current.GetPeakA().GetPos(), current.GetPeakB().GetPos());
    DspCalibrate::getInstance()->push(pointer);
}

void DspMergeCalib::ProcessCalibFinger(DspPeak2D const& next) {
    ring.push(next);
    const bool stable = ring.IsStable();
    DspPeak2D& scratch = DspPeak2D::getNext();
    ring.Pop(scratch);
    scratch.SetState2D(stable ? 2 : 0);
    current.Copy(scratch);
}

void DspMergeCalib::PollSlow() {
    DspCalibrate::getInstance()->PollSlow();
}
