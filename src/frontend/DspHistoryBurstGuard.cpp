// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryBurstGuard.h"

#include <algorithm>
#include <cstdint>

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
        warmUpFrames = 0;
        blanked = false;
        relearnFrames = 0;
        std::copy(lineValues, lineValues + n, quietValues);
        std::copy(scaled, scaled + n, quietLine);
        return false;
    }
    if (warmUpFrames < kWarmUpFrames) {
        WarmUp(lineValues, scaled, n);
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
    // A touch landing or moving is a bump of changes, which with the line's
    // noise can reach half of a short line; interference moves the rest of
    // the line as much as the bump. So the rest must stand out too, at a
    // third of its samples (noise alone: about one in eight at its level),
    // and scattered: a palm or a second finger landing with the first one is
    // another contiguous bump of changes of one sign, which the rest leaves
    // out as well.
    int bumpFirst = 0;
    int bumpLast = -1;
    if (burst) {
        Bump(n, &bumpFirst, &bumpLast);
        const int rest = n - (bumpLast - bumpFirst + 1);
        burst = 3 * ScatteredAbove(lineValues, n, changeLimit, bumpFirst, bumpLast) >= rest;
    }
    // Past the limits the line is the new normal: the levels learn it at
    // every frame for a while, whether or not a frame stands out against
    // them yet, and nothing is held meanwhile.
    const bool relearning = relearnFrames > 0;
    if (relearning) --relearnFrames;
    const bool learn = burst || relearning || framesToLevel <= 1;
    if (learn) {
        for (int i = 0; i < n - 2; ++i)
            roughness[i] = magnitude(lineValues[i] - 2 * lineValues[i + 1] + lineValues[i + 2]);
        // Roughness entry i is centred on sample i + 1.
        burst = burst && MedianAbove(roughness, n - 2, kFactor * roughnessLevel + kMarginCounts,
                                     bumpFirst - 1, bumpLast - 1);
    }
    if (burst && !relearning && heldFrames >= kMaxHeldFrames + kMaxBlankFrames) {
        relearnFrames = kRelearnFrames;
        heldFrames = 0;
    }
    if (burst && relearnFrames == 0) {
        // A lone frame that stands out once the levels learnt a new noise
        // needs no trail; a burst of two frames or more does.
        trailFrames = ++heldFrames >= 2 ? kTrailFrames : 0;
        // A burst longer than a finger may stay frozen: the line is handed
        // on empty, so the finger lifts once and nothing of the burst starts
        // a touch; it lands again when the burst ends.
        blanked = heldFrames > kMaxHeldFrames;
        HandOnQuiet(scaled, n);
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
    if (!burst) heldFrames = 0;
    // The levels move slowly, so their medians are taken every few frames
    // only (at every frame while they learn a new noise).
    const bool fast = relearnFrames > 0 || relearning;
    if (fast || --framesToLevel <= 0) {
        framesToLevel = kLevelEvery;
        const float frames = fast ? kFastFloorFrames : kFloorFrames / kLevelEvery;
        changeLevel += (Median(changes, n) - changeLevel) / frames;
        roughnessLevel += (Median(roughness, n - 2) - roughnessLevel) / frames;
    }
    std::copy(lineValues, lineValues + n, quietValues);
    if (trailing) {
        HandOnQuiet(scaled, n);
        return true;
    }
    blanked = false;
    std::copy(scaled, scaled + n, quietLine);
    return false;
}

void DspHistoryBurstGuard::HandOnQuiet(float* scaled, int n) const {
    if (blanked) {
        std::fill(scaled, scaled + n, 0.0f);
    } else {
        std::copy(quietLine, quietLine + n, scaled);
    }
}

void DspHistoryBurstGuard::WarmUp(const int* lineValues, const float* scaled, int n) {
    // Levels of 0 would make the line's own noise a burst from the first
    // judged frame on, and held frames teach the levels nothing: the line
    // would stay frozen until the hold limit, again and again. So the first
    // frames only learn, as a plain mean of their medians.
    for (int i = 0; i < n; ++i) changes[i] = magnitude(lineValues[i] - quietValues[i]);
    for (int i = 0; i < n - 2; ++i)
        roughness[i] = magnitude(lineValues[i] - 2 * lineValues[i + 1] + lineValues[i + 2]);
    ++warmUpFrames;
    const float frames = static_cast<float>(warmUpFrames);
    changeLevel += (Median(changes, n) - changeLevel) / frames;
    roughnessLevel += (Median(roughness, n - 2) - roughnessLevel) / frames;
    framesToLevel = kLevelEvery;
    std::copy(lineValues, lineValues + n, quietValues);
    std::copy(scaled, scaled + n, quietLine);
}

int DspHistoryBurstGuard::ScatteredAbove(const int* lineValues, int n, float limit, int skipFirst,
                                         int skipLast) const {
    // Runs of samples above the limit whose changes share a sign, over the
    // whole line (a palm's flank beyond skipFirst..skipLast is still the
    // palm). A run of kRunSamples or more whose changes are smooth (their
    // second differences add up to less than half the changes) is a bump;
    // the samples outside skipFirst..skipLast of every other run count.
    int scattered = 0;
    int run = 0;
    int runOutside = 0;
    int runSign = 0;
    int runChange = 0;     // sum of the run's changes, magnitudes
    int runRoughness = 0;  // sum of the magnitudes of their second differences
    int before = 0;        // the signed changes of the two samples before i
    int last = 0;
    for (int i = 0; i <= n; ++i) {
        const int change = i < n ? lineValues[i] - quietValues[i] : 0;
        const bool above = i < n && limit < static_cast<float>(changes[i]);
        const int sign = !above ? 0 : change > 0 ? 1 : -1;
        const int outside = i < skipFirst || i > skipLast ? 1 : 0;
        if (sign != 0 && sign == runSign) {
            ++run;
            runOutside += outside;
            runChange += changes[i];
            if (run >= 3) runRoughness += magnitude(before - 2 * last + change);
        } else {
            const bool bump = run >= kRunSamples && 2 * runRoughness < runChange;
            if (!bump) scattered += runOutside;
            run = sign != 0 ? 1 : 0;
            runOutside = sign != 0 ? outside : 0;
            runSign = sign;
            runChange = sign != 0 ? changes[i] : 0;
            runRoughness = 0;
        }
        before = last;
        last = change;
    }
    return scattered;
}

void DspHistoryBurstGuard::Bump(int n, int* first, int* last) const {
    int largest = 0;
    for (int i = 1; i < n; ++i) {
        if (changes[i] > changes[largest]) largest = i;
    }
    const int from = largest - kBumpRadius < 0 ? 0 : largest - kBumpRadius;
    const int to = largest + kBumpRadius > n - 1 ? n - 1 : largest + kBumpRadius;
    // On a line this short the rest would be too few samples to judge.
    if (n - (to - from + 1) < n / 2) return;
    *first = from;
    *last = to;
}

bool DspHistoryBurstGuard::MedianAbove(const int* values, int count, float limit, int skipFirst,
                                       int skipLast) {
    // The median (entry count / 2 in ascending order) lies above limit when
    // at least count - count / 2 entries do.
    int above = 0;
    int aboveInSkip = 0;
    for (int i = 0; i < count; ++i) {
        const int high = static_cast<float>(values[i]) > limit ? 1 : 0;
        above += high;
        aboveInSkip += i >= skipFirst && i <= skipLast ? high : 0;
    }
    if (above < count - count / 2) return false;
    if (skipFirst < 0) skipFirst = 0;
    if (skipLast > count - 1) skipLast = count - 1;
    const int rest = count - (skipLast >= skipFirst ? skipLast - skipFirst + 1 : 0);
    return 3 * (above - aboveInSkip) >= rest;
}

float DspHistoryBurstGuard::Median(int* values, int count) {
    // The values are magnitudes of a few counts, mostly: a histogram of the
    // small ones finds the middle entry in two short passes, where a partial
    // sort moves entries around. It gives the entry a sort would put at
    // count / 2; when that entry is not among the small ones the sort does.
    constexpr int kBins = 64;
    std::uint8_t bins[kBins] = {};  // count is at most kMaxPixels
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
    warmUpFrames = 0;
    blanked = false;
    relearnFrames = 0;
}
