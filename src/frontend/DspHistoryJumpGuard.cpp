// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryJumpGuard.h"

bool DspHistoryJumpGuard::Collect(DspHistorySensor* pixels, int n, const int* samples,
                                  const DspHistoryOptions& options, int* lineValues, bool inBurst) {
    const int limit = options.JumpLimit();
    const bool holdGlitches = options.glitchHoldCounts > 0;
    // A spike needs a third of the limit: below that nothing is judged.
    const int watch = holdGlitches ? limit / DspHistoryJumpGuard::kSpikeDivisor : limit;
    const bool anyHeld = heldPixels > 0;
    // One pass takes every reading within `watch` of the pixel's last one:
    // under the rules below such a reading is always taken, and a hold it
    // meets ends (the signal came back, or is within the limit anyway). The
    // rest, rare, are judged after the pass, when every pixel's jump is
    // known: a jump is measured against the last reading the pixel took
    // before this frame, so a held glitch is judged by whether the signal
    // came back and a persistent jump by its neighbours' jumps.
    // Only the first frame after a clear has pixels without a starting point.
    const int judged = mayBePending ? TakeWithinWatch(pixels, n, samples, watch, lineValues)
                                    : DspHistorySensor::StepWithin(pixels, n, samples, watch, jumps,
                                                                   lineValues, toJudge);
    mayBePending = false;
    if (judged == 0 && !anyHeld) {
        if (settlingPixels > 0) Settle(pixels, n, lineValues);
        return true;
    }
    if (anyHeld) {
        // The holds the pass ended; those of the pixels to judge stay for
        // their rules.
        bool keep[kMaxPixels];
        for (int k = 0; k < judged; ++k) keep[k] = held[toJudge[k]];
        for (int i = 0; i < n; ++i) held[i] = false;
        for (int k = 0; k < judged; ++k) held[toJudge[k]] = keep[k];
    }
    for (int k = 0; k < judged; ++k) {
        // A pixel without a starting point has no jump: its neighbours see 0.
        const int i = toJudge[k];
        if (pixels[i].IsFirstSamplePending()) jumps[i] = 0;
    }
    bool whole = true;
    heldPixels = 0;
    for (int k = 0; k < judged; ++k) {
        const int i = toJudge[k];
        whole =
            CollectOne(pixels[i], n, i, samples[i] & 255, options, limit, holdGlitches, inBurst) &&
            whole;
        heldPixels += held[i] ? 1 : 0;
        lineValues[i] = pixels[i].Read();
    }
    if (settlingPixels > 0) Settle(pixels, n, lineValues);
    return whole;
}

int DspHistoryJumpGuard::TakeWithinWatch(DspHistorySensor* pixels, int n, const int* samples,
                                         int watch, int* lineValues) {
    int judged = 0;
    for (int i = 0; i < n; ++i) {
        DspHistorySensor& pixel = pixels[i];
        const int reading = samples[i] & 255;
        // SymDiff of two bytes: the sum is positive, so the mask is the
        // remainder.
        const int r = (reading - pixel.GetLastReading() + 256) & 255;
        const int jump = r <= 126 ? r : r - 256;
        jumps[i] = jump;
        if (jump <= watch && jump >= -watch && !pixel.IsFirstSamplePending()) {
            lineValues[i] = pixel.TakeStepAndRead(reading, jump);
        } else {
            toJudge[judged++] = i;
        }
    }
    return judged;
}

bool DspHistoryJumpGuard::CollectOne(DspHistorySensor& pixel, int n, int i, int reading,
                                     const DspHistoryOptions& options, int limit, bool holdGlitches,
                                     bool inBurst) {
    const int size = jumps[i] < 0 ? -jumps[i] : jumps[i];
    // In a burst a large jump is the interference's noise: taken as an
    // offset it would stay in the baseline after the burst, and as a broken
    // frame it would restart the line. The pixel waits for a reading within
    // the limit of its last one (the noise comes back); what is still beyond
    // it when the burst ends is judged by the rules below.
    if (inBurst && size > limit && !pixel.IsFirstSamplePending()) {
        if (!held[i]) heldSize[i] = size;
        held[i] = true;
        return true;
    }
    if (held[i]) {
        // Back to within half the jump that was held: a glitch, dropped.
        held[i] = false;
        if (2 * size <= heldSize[i]) {
            pixel.TakeStep(reading, jumps[i]);
            return true;
        }
    } else if (holdGlitches && (size > limit || IsSpike(n, i, limit))) {
        held[i] = true;
        heldSize[i] = size;
        return true;
    }
    if (pixel.IsFirstSamplePending()) {
        pixel.Collect1(reading);
        return true;
    }
    if (size <= limit) {
        pixel.TakeStep(reading, jumps[i]);
        return true;
    }
    if (options.stepCarryOver && (size > DspHistoryOptions::kMaxStep || IsStep(n, i, limit))) {
        TakeOffset(pixel, i, reading);
        return true;
    }
    if (size > DspHistoryOptions::kMaxStep) return false;
    pixel.TakeStep(reading, jumps[i]);
    return true;
}

void DspHistoryJumpGuard::TakeOffset(DspHistorySensor& pixel, int i, int reading) {
    pixel.TakeAsOffset(reading);
    if (settleLeft[i] > 0) {
        // A second step before the first settled: its readings are gone.
        settleLeft[i] = 0;
        --settlingPixels;
    }
    if (!pixel.IsBaselineValid()) return;
    std::int64_t fromQ8 = pixel.PeriodMeanQ8();
    if (pixel.GetPeriodCount() < kMinPeriodSamples) {
        // The period has just begun: the last one's mean stands in. It was
        // truncated toward zero: half a count further out, unless 0.
        const int entries = pixel.GetEntries();
        if (entries == 0) return;
        const int mean = pixel.GetMean(entries - 1);
        fromQ8 = static_cast<std::int64_t>(mean) * 256 + (mean > 0 ? 128 : mean < 0 ? -128 : 0);
    }
    const std::int64_t levelQ8 = fromQ8 - static_cast<std::int64_t>(pixel.GetBaseline()) * 256;
    if (levelQ8 > kFreeCounts * 256 || levelQ8 < -kFreeCounts * 256) return;
    settleFromQ8[i] = fromQ8;
    settleSum[i] = 0;
    settleTaken[i] = 0;
    settleLeft[i] = kSettleFrames + 1;
    ++settlingPixels;
}

void DspHistoryJumpGuard::Settle(DspHistorySensor* pixels, int n, int* lineValues) {
    for (int i = 0; i < n; ++i) {
        if (settleLeft[i] == 0 || held[i]) continue;
        DspHistorySensor& pixel = pixels[i];
        // The frame of the offset itself still reads the running value
        // from before the step: counted from the next frame on. Summed as
        // it would read without the correction taken so far.
        if (settleLeft[i] <= kSettleFrames)
            settleSum[i] += static_cast<std::int64_t>(pixel.GetRunningValue()) + settleTaken[i];
        const int counted = kSettleFrames - --settleLeft[i];
        const bool last = settleLeft[i] == 0;
        if (last) --settlingPixels;
        if (counted != kFirstLookFrames && !last) continue;
        const std::int64_t measuredQ8 = settleSum[i] * 256 / counted - settleFromQ8[i];
        if (measuredQ8 > kFreeCounts * 256 || measuredQ8 < -kFreeCounts * 256) continue;
        if (TouchNear(n, i, lineValues)) continue;
        // The running value moves by whole counts: what the last look leaves
        // over is taken back at the pixel's next offset, so that the
        // rounding of step after step adds up to nothing.
        const std::int64_t errorQ8 = measuredQ8 + (last ? remainderQ8[i] : 0);
        const int error =
            static_cast<int>(errorQ8 >= 0 ? (errorQ8 + 128) / 256 : -((-errorQ8 + 128) / 256));
        if (last)
            remainderQ8[i] = static_cast<int>(errorQ8 - static_cast<std::int64_t>(error) * 256);
        const int change = error - settleTaken[i];
        settleTaken[i] = error;
        if (change == 0) continue;
        pixel.ShiftRecent(-change, counted);
        lineValues[i] = pixel.Read();
    }
}

bool DspHistoryJumpGuard::TouchNear(int n, int i, const int* lineValues) {
    // A finger landing meanwhile raises its flanks by less than kFreeCounts
    // too; its top, within two samples even at FWHM 4, tells.
    const int first = i - 2 < 0 ? 0 : i - 2;
    const int last = i + 2 > n - 1 ? n - 1 : i + 2;
    for (int j = first; j <= last; ++j)
        if (lineValues[j] > kFreeCounts) return true;
    return false;
}

bool DspHistoryJumpGuard::IsSpike(int n, int i, int limit) const {
    const int size = jumps[i] < 0 ? -jumps[i] : jumps[i];
    if (size * kSpikeDivisor <= limit || i == 0 || i == n - 1) return false;
    const int left = jumps[i - 1] < 0 ? -jumps[i - 1] : jumps[i - 1];
    const int right = jumps[i + 1] < 0 ? -jumps[i + 1] : jumps[i + 1];
    return left * kSpikeNeighbourRatio <= size && right * kSpikeNeighbourRatio <= size;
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
    for (int i = 0; i < kMaxPixels; ++i) {
        held[i] = false;
        heldSize[i] = 0;
        settleLeft[i] = 0;
        settleFromQ8[i] = 0;
        settleSum[i] = 0;
        remainderQ8[i] = 0;
        settleTaken[i] = 0;
    }
    heldPixels = 0;
    mayBePending = true;
    settlingPixels = 0;
}
