// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "DspHistoryOptions.h"
#include "DspHistorySensor.h"

// Glitch hold and step carry-over of one sensor line: how the robust history
// path hands each pixel its reading.
//
// A reading within JumpLimit() of the pixel's last one is taken as always.
// A larger jump is, in this order:
//  - held for one frame when the glitch hold is on: the pixel keeps its value,
//    and the jump is dropped if the next reading is back within half of it
//    (a corrupted byte lasts one frame). A lone spike is held the same way
//    when it exceeds a third of the limit: a jump whose neighbours on both
//    sides moved by at most an eighth of it (a finger raises its neighbours
//    too, by a quarter of its top or more even at 1.5 samples wide);
//  - taken as an offset when step carry-over is on and the jump is an ambient
//    step: the baseline moves with it and a finger above it stays. A jump
//    beyond 120 counts is always one (no finger rises that far in a frame);
//    a smaller one is when at least kStepSamples of the samples within two
//    of it jumped alike (within kStepToleranceCounts plus 1/16 of the jump),
//    for the background moves flat while a finger that lands hard rises as
//    a bump, its flanks less than its top;
//  - a broken frame when it exceeds 120 counts (the plain chain's restart);
//  - else taken as signal.
//
// An offset is one frame's jump, so it carries that frame's noise and the
// last one's into the pixel (about 1.4 counts at 1 count of noise, more at
// every further step). A pixel left higher keeps the difference until its
// baseline renews a minute later, and a baseline hold under a touch keeps
// it for good once its bump reads as one; on an idle screen a few steps
// raise bumps that the peak stages take for fingers. So a pixel that took an
// offset with no touch on it (its period mean within kFreeCounts of its
// baseline) compares the mean of its next kFirstLookFrames readings, and
// then of kSettleFrames, with its period mean before the step, and takes the
// difference back when it is
// within kFreeCounts and no sample within two reads more than that: what
// remains is the error of two means, a tenth of a count. A larger
// difference, or a bump beside, is a finger landing meanwhile, and stays.
class DspHistoryJumpGuard {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr int kStepSamples = 3;
    static constexpr int kStepToleranceCounts = 4;
    static constexpr int kSpikeDivisor = 3;         // spikes above limit / 3 are held
    static constexpr int kSpikeNeighbourRatio = 8;  // neighbours within 1/8 of the spike
    // Readings after an offset whose mean tells its error: 0.32 s at 100 Hz.
    static constexpr int kSettleFrames = 32;
    // ... and a first look after this many, so that a bump the offset
    // raised stands for a few frames only.
    static constexpr int kFirstLookFrames = 4;
    // Samples of the period before an offset, at least, for its mean to
    // count; with fewer the last period's mean stands in.
    static constexpr int kMinPeriodSamples = 8;
    // Offset errors, and untouched levels, within this of 0: six times the
    // error of one offset at 1 count of noise, a sixth of a finger's top.
    static constexpr int kFreeCounts = 8;

    // Hands pixel i samples[i] & 255 for i < n under the rules above and
    // writes its reading above the baseline to lineValues[i]. False when the
    // line must restart (some pixel saw a broken frame); the pixels are then
    // in an unspecified state and must be cleared. While inBurst (the burst
    // guard holds the line) a pixel keeps its value through any jump beyond
    // JumpLimit(), until its reading comes back within it.
    bool Collect(DspHistorySensor* pixels, int n, const int* samples,
                 const DspHistoryOptions& options, int* lineValues, bool inBurst = false);
    // Forgets every pending hold; to be called after every clear of the
    // pixels (the next Collect then looks for pixels without a starting
    // point, which only a clear leaves).
    void Reset();

    // Inspection: whether pixel i held its last reading in the last frame.
    bool IsHeld(int i) const { return held[i]; }
    // Inspection: whether pixel i is checking an offset it took.
    bool IsSettling(int i) const { return settleLeft[i] > 0; }

  private:
    // Collect's pass in the first frame after a Reset: takes every reading
    // within watch of the pixel's last one, records every jump and lists
    // the other pixels, and those without a starting point, in toJudge;
    // returns how many. Later frames have no pixel without a starting point
    // and take DspHistorySensor::StepWithin.
    int TakeWithinWatch(DspHistorySensor* pixels, int n, const int* samples, int watch,
                        int* lineValues);
    bool IsStep(int n, int i, int limit) const;
    bool IsSpike(int n, int i, int limit) const;
    // One pixel's reading under the rules; false for a broken frame.
    bool CollectOne(DspHistorySensor& pixel, int n, int i, int reading,
                    const DspHistoryOptions& options, int limit, bool holdGlitches, bool inBurst);

    // Takes reading as an offset and, on an untouched pixel, starts checking it.
    void TakeOffset(DspHistorySensor& pixel, int i, int reading);
    // Per frame while any pixel checks an offset: adds each one's reading and
    // takes the error back after kSettleFrames.
    void Settle(DspHistorySensor* pixels, int n, int* lineValues);
    // Whether a sample within two of i reads more than kFreeCounts.
    static bool TouchNear(int n, int i, const int* lineValues);

    bool held[kMaxPixels] = {};
    int heldSize[kMaxPixels] = {};  // size of the jump being held, counts
    int jumps[kMaxPixels] = {};     // this frame's jump of each pixel, counts
    int toJudge[kMaxPixels] = {};   // this frame's pixels whose jump the rules judge
    int heldPixels = 0;             // pixels with held set
    bool mayBePending = true;       // no Collect since the last Reset
    // Offsets being checked: frames left (kSettleFrames + 1 in the frame of
    // the offset, which is not counted), the period mean before it and the
    // sum of the running values since, in 1/256 counts and counts.
    int settleLeft[kMaxPixels] = {};
    std::int64_t settleFromQ8[kMaxPixels] = {};
    std::int64_t settleSum[kMaxPixels] = {};
    int settlingPixels = 0;  // pixels with settleLeft > 0
    // What the last correction of each pixel left over, 1/256 counts (within +-128).
    int remainderQ8[kMaxPixels] = {};
    int settleTaken[kMaxPixels] = {};  // counts taken back so far from the offset being checked
};
