// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspSense.h"

#include "Memory.h"

// Feeds each line's peaks to calibration and the adaptive threshold, then to the merger that
// senseMode selects. PollSlow refreshes the mode and the base threshold from Memory, so push works
// with the values of the last effective poll.
DspSense* DspSense::inst = nullptr;

DspSense* DspSense::getInst() {
    if (inst == nullptr) inst = new DspSense();
    return inst;
}

void DspSense::push(int count, int lineIndex, bool lastLine, DspPeak const& primary,
                    DspPeak const& secondary) {
    mergeCalib.push(count, lineIndex, lastLine, primary);
    // Takes the unscaled threshold, because a change in its truncated value restarts the learning.
    adaptiveThresh.push(lastLine, primary, threshold);
    // Only line B is scaled, already by a coefficient completed on this push.
    effectiveThreshold = lastLine ? threshold * adaptiveThresh.getCoef() : threshold;
    const float high = effectiveThreshold;
    // A high of 100 gives a low of 90.
    const float low = static_cast<float>(static_cast<double>(effectiveThreshold) * 0.9);
    if (senseMode == 1) {
        mergeSingle.push(count, lineIndex, lastLine, primary, secondary, low, high);
    } else if (senseMode == 2) {
        mergeMT.push(count, lineIndex, lastLine, primary, secondary, low, high);
    }
}

void DspSense::PollSlow() {
    pollPhase = (pollPhase + 1) % 2;
    // Only every second call does the work below.
    if (pollPhase == 0) return;
    const Memory* memory = Memory::getInstance();
    senseMode = memory->senseMode;
    threshold = static_cast<float>(memory->Threshold);
    mergeCalib.PollSlow();
    // Only the selected merger is polled; the other keeps its earlier settings.
    if (senseMode == 1) {
        mergeSingle.PollSlow();
    } else if (senseMode == 2) {
        mergeMT.PollSlow();
    }
}
