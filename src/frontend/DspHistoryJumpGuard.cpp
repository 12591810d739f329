// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryJumpGuard.h"

bool DspHistoryJumpGuard::Collect(DspHistorySensor* pixels, int n, const int* samples,
                                  const DspHistoryOptions& options) {
    const int limit = options.JumpLimit();
    const bool holdGlitches = options.glitchHoldCounts > 0;
    // Every jump first, measured against the last reading each pixel took,
    // so that a held glitch is judged by whether the signal came back and a
    // persistent jump by its neighbours' jumps.
    for (int i = 0; i < n; ++i) {
        const DspHistorySensor& pixel = pixels[i];
        jumps[i] = pixel.IsFirstSamplePending()
                       ? 0
                       : DspHistorySensor::SymDiff(samples[i] & 255, pixel.GetLastReading());
    }
    bool whole = true;
    for (int i = 0; i < n; ++i) {
        DspHistorySensor& pixel = pixels[i];
        const int reading = samples[i] & 255;
        const int size = jumps[i] < 0 ? -jumps[i] : jumps[i];
        if (pixel.IsFirstSamplePending() || size <= limit) {
            pixel.Collect1(reading);
            held[i] = false;
            continue;
        }
        if (holdGlitches && !held[i]) {
            held[i] = true;
            continue;
        }
        held[i] = false;
        if (options.stepCarryOver && (size > DspHistoryOptions::kMaxStep || IsStep(n, i, limit))) {
            pixel.TakeAsOffset(reading);
        } else if (size > DspHistoryOptions::kMaxStep) {
            whole = false;
        } else {
            pixel.Collect1(reading);
        }
    }
    return whole;
}

bool DspHistoryJumpGuard::IsStep(int n, int i, int limit) const {
    const int jump = jumps[i];
    const int size = jump < 0 ? -jump : jump;
    const int tolerance = kStepToleranceCounts + size / 16;
    int alike = 0;
    const int first = i - 2 < 0 ? 0 : i - 2;
    const int last = i + 2 > n - 1 ? n - 1 : i + 2;
    for (int j = first; j <= last; ++j) {
        const int other = jumps[j];
        const int otherSize = other < 0 ? -other : other;
        const int difference = other - jump;
        if (otherSize > limit && difference <= tolerance && difference >= -tolerance) ++alike;
    }
    return alike >= kStepSamples;
}

void DspHistoryJumpGuard::Reset() {
    for (bool& h : held) h = false;
}
