// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryJumpGuard.h"

bool DspHistoryJumpGuard::Collect(DspHistorySensor* pixels, int n, const int* samples,
                                  const DspHistoryOptions& options) {
    const int limit = options.JumpLimit();
    const bool holdGlitches = options.glitchHoldCounts > 0;
    bool whole = true;
    for (int i = 0; i < n; ++i) {
        DspHistorySensor& pixel = pixels[i];
        const int reading = samples[i] & 255;
        if (pixel.IsFirstSamplePending()) {
            pixel.Collect1(reading);
            held[i] = false;
            continue;
        }
        // Measured against the last reading taken, so a held glitch is
        // judged by whether the signal came back, not by the way back.
        const int step = DspHistorySensor::SymDiff(reading, pixel.GetLastReading());
        const int size = step < 0 ? -step : step;
        if (size <= limit) {
            pixel.Collect1(reading);
            held[i] = false;
            continue;
        }
        if (holdGlitches && !held[i]) {
            held[i] = true;
            continue;
        }
        held[i] = false;
        if (options.stepCarryOver) {
            pixel.TakeAsOffset(reading);
        } else if (size > DspHistoryOptions::kMaxStep) {
            whole = false;
        } else {
            pixel.Collect1(reading);
        }
    }
    return whole;
}

void DspHistoryJumpGuard::Reset() {
    for (bool& h : held) h = false;
}
