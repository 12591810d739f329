// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistory.h"

#include "Memory.h"

void DspHistory::push(int n, int sampleWidth, int* samples, int lineIndex, bool lastLine) {
    n = DspConvolve::CLAMP(n, 0, kMaxPixels);
    // No two-byte path exists through this stage; such a line is dropped
    // untouched rather than misread as single bytes.
    if (sampleWidth == 2) return;
    if (lineIndex >= 0 && lineIndex != this->lineIndex) this->lineIndex = lineIndex;
    if (samples == nullptr || n == 0) {
        ClearAll();
        return;
    }
    if (this->lineIndex < 0) return;
    if (n != pixelsInUse) {
        pixelsInUse = n;
        ClearAll();
    }
    if (options.AnyOn()) {
        PushRobust(samples, lineIndex, lastLine);
        return;
    }
    // A broken frame restarts the line, yet the frame still goes on (all zero),
    // so the later stages see the touch vanish rather than freeze.
    // Collect and read in one pass over the pixels: a pixel's reading depends
    // on nothing but its own state, so this gives what HistoryCollect and
    // HistoryRead give one after the other.
    bool whole = true;
    for (int i = 0; i < pixelsInUse; ++i) {
        DspHistorySensor& pixel = pixels[i];
        if (!pixel.Collect1(samples[i] & 255)) {
            whole = false;
            break;
        }
        lineValues[i] = pixel.Read();
    }
    if (!whole) {
        HistoryClear();
        HistoryRead();
    }
    Scale(pixelsInUse, lineValues, scaledValues, gain);
    // The index as given: the later stages record only the indices they know.
    convolve.push(pixelsInUse, lineIndex, lastLine, scaledValues);
}

void DspHistory::PushRobust(int* samples, int lineIndex, bool lastLine) {
    const int n = pixelsInUse;
    // The burst guard judges this frame only at the end; while it held the
    // last one, the stages before it treat the line as noisy.
    const bool inBurst = options.burstGuard && burstGuard.IsHolding();
    if (!jumpGuard.Collect(pixels, n, samples, options, lineValues, inBurst)) {
        ClearAll();
        HistoryRead();
    }
    if (options.touchHoldPolls > 0) {
        const DspDualPeak& peaks = convolve.GetPeakFinder();
        touchHold.Mark(pixels, n, peaks.GetPrimary(), peaks.GetSecondary(), options.touchLevel,
                       lineValues, inBurst);
    }
    Scale(n, lineValues, scaledValues, gain);
    if (options.deadSampleRepair) {
        deadSamples.Track(samples, lineValues, n, inBurst);
        deadSamples.Repair(scaledValues, n);
    }
    if (options.wideObjectSamples > 0) {
        wideObjects.Remove(scaledValues, n, static_cast<float>(options.wideObjectSamples),
                           0.5f * options.touchLevel, options.touchLevel);
    }
    if (options.burstGuard) {
        // Until the line has a baseline it reads 0: no noise to learn from.
        if (pixels[0].IsBaselineValid()) {
            burstGuard.Guard(lineValues, scaledValues, n);
        } else {
            burstGuard.Reset();
        }
    }
    PeakRefiner& refiner = convolve.GetPeakFinder().GetRefiner();
    refiner.SetRepairedSamples(options.deadSampleRepair ? deadSamples.GetRepaired() : nullptr);
    // None suspect (nearly every frame): the fits need not look.
    const bool suspects = options.deadSampleRepair && deadSamples.AnySuspect();
    refiner.SetSuspectSamples(suspects ? deadSamples.GetSuspect() : nullptr);
    convolve.push(n, lineIndex, lastLine, scaledValues);
}

void DspHistory::ClearAll() {
    HistoryClear();
    jumpGuard.Reset();
    touchHold.Reset();
    deadSamples.Reset();
    burstGuard.Reset();
    wideObjects.Reset();
}

void DspHistory::PollSlow() {
    if (lineIndex >= 0) {
        if (options.touchHoldPolls > 0) {
            touchHold.Update(pixels, pixelsInUse, options.touchHoldPolls);
        } else {
            HistoryUpdate();
        }
    }
    const Memory* memory = Memory::getInstance();
    gain = static_cast<float>((memory->Sensitivity + 5.0) / 20.0);
    const DspHistoryOptions next = DspHistoryOptions::FromMemory(*memory);
    if (next != options) {
        // Each stage starts afresh from the next frame on; the pixels keep
        // their baselines.
        jumpGuard.Reset();
        touchHold.Reset();
        deadSamples.Reset();
        burstGuard.Reset();
        wideObjects.Reset();
        options = next;
    }
    convolve.PollSlow();
}

void DspHistory::Scale(int n, const int* input, float* output, float gain) {
    // In double the product of a float and an int below 2^29 is exact, so it is
    // rounded to float once; int times float in float would round twice.
    for (int i = 0; i < n; ++i) {
        output[i] = static_cast<float>(static_cast<double>(input[i]) * static_cast<double>(gain));
    }
}

void DspHistory::HistoryClear() {
    for (DspHistorySensor& pixel : pixels) pixel.Clear();
}

bool DspHistory::HistoryCollect(const int* samples) {
    for (int i = 0; i < pixelsInUse; ++i) {
        if (!pixels[i].Collect1(samples[i] & 255)) return false;
    }
    return true;
}

void DspHistory::HistoryUpdate() {
    for (int i = 0; i < pixelsInUse; ++i) pixels[i].Update();
}

void DspHistory::HistoryRead() {
    for (int i = 0; i < pixelsInUse; ++i) lineValues[i] = pixels[i].Read();
}
