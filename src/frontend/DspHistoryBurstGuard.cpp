// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryBurstGuard.h"

#include <algorithm>

namespace {

int magnitude(int value) {
    return value < 0 ? -value : value;
}

}  // namespace

bool DspHistoryBurstGuard::Guard(const int* lineValues, float* scaled, int n) {
    if (n < 3) return false;
    if (primedLength != n) {
        primedLength = n;
        changeLevel = 0.0f;
        roughnessLevel = 0.0f;
        heldFrames = 0;
        trailFrames = 0;
        framesToLevel = 0;
        std::copy(lineValues, lineValues + n, quietValues);
        std::copy(scaled, scaled + n, quietLine);
        return false;
    }
    // The changes and, in the same pass, whether their median lies above the
    // limit (as MedianAbove counts it).
    const float changeLimit = kFactor * changeLevel + kMarginCounts;
    int changesAbove = 0;
    for (int i = 0; i < n; ++i) {
        const int change = magnitude(lineValues[i] - quietValues[i]);
        changes[i] = change;
        changesAbove += static_cast<float>(change) > changeLimit ? 1 : 0;
    }
    bool burst = changesAbove >= n - n / 2;
    const bool learn = burst || framesToLevel <= 1;
    if (burst || learn) {
        for (int i = 0; i < n - 2; ++i)
            roughness[i] = magnitude(lineValues[i] - 2 * lineValues[i + 1] + lineValues[i + 2]);
        burst = burst && MedianAbove(roughness, n - 2, kFactor * roughnessLevel + kMarginCounts);
    }
    if (burst && heldFrames < kMaxHeldFrames) {
        // A lone frame that stands out once the levels learnt a new noise
        // needs no trail; a burst of two frames or more does.
        trailFrames = ++heldFrames >= 2 ? kTrailFrames : 0;
        std::copy(quietLine, quietLine + n, scaled);
        return true;
    }
    // A frame this close to a burst may still carry some of it (the glitch
    // hold carries a sample's last jump one frame on): it is not handed on.
    // The next frame's change is measured from it, though, and the levels
    // learn from it as from any frame.
    const bool trailing = !burst && trailFrames > 0;
    if (burst) {
        trailFrames = 0;
    } else if (trailing) {
        --trailFrames;
    }
    // Past the limit the line is taken as it is and the levels learn it
    // quickly, until frames are quiet again against the new levels.
    if (!burst) heldFrames = 0;
    // The levels move slowly, so their medians are taken every few frames
    // only (as often as they learn, in effect, after a burst).
    if (burst || --framesToLevel <= 0) {
        framesToLevel = kLevelEvery;
        const float frames = burst ? kFastFloorFrames : kFloorFrames / kLevelEvery;
        changeLevel += (Median(changes, n) - changeLevel) / frames;
        roughnessLevel += (Median(roughness, n - 2) - roughnessLevel) / frames;
    }
    std::copy(lineValues, lineValues + n, quietValues);
    if (trailing) {
        std::copy(quietLine, quietLine + n, scaled);
        return true;
    }
    std::copy(scaled, scaled + n, quietLine);
    return false;
}

bool DspHistoryBurstGuard::MedianAbove(const int* values, int count, float limit) {
    // The median (entry count / 2 in ascending order) lies above limit when
    // at least count - count / 2 entries do.
    int above = 0;
    for (int i = 0; i < count; ++i) above += static_cast<float>(values[i]) > limit ? 1 : 0;
    return above >= count - count / 2;
}

float DspHistoryBurstGuard::Median(int* values, int count) {
    // The values are magnitudes of a few counts, mostly: a histogram of the
    // small ones finds the middle entry in two short passes, where a partial
    // sort moves entries around. It gives the entry a sort would put at
    // count / 2; when that entry is not among the small ones the sort does.
    constexpr int kBins = 64;
    int bins[kBins] = {};
    bool negative = false;
    for (int i = 0; i < count; ++i) {
        const int value = values[i];
        if (value >= 0 && value < kBins) ++bins[value];
        negative = negative || value < 0;
    }
    if (!negative) {
        const int middle = count / 2;
        int below = 0;
        for (int bin = 0; bin < kBins; ++bin) {
            below += bins[bin];
            if (below > middle) return static_cast<float>(bin);
        }
    }
    int* middle = values + count / 2;
    std::nth_element(values, middle, values + count);
    return static_cast<float>(*middle);
}

void DspHistoryBurstGuard::Reset() {
    primedLength = 0;
    changeLevel = 0.0f;
    roughnessLevel = 0.0f;
    heldFrames = 0;
    trailFrames = 0;
    framesToLevel = 0;
}
