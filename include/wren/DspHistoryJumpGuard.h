// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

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
class DspHistoryJumpGuard {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr int kStepSamples = 3;
    static constexpr int kStepToleranceCounts = 4;
    static constexpr int kSpikeDivisor = 3;         // spikes above limit / 3 are held
    static constexpr int kSpikeNeighbourRatio = 8;  // neighbours within 1/8 of the spike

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

    bool held[kMaxPixels] = {};
    int heldSize[kMaxPixels] = {};  // size of the jump being held, counts
    int jumps[kMaxPixels] = {};     // this frame's jump of each pixel, counts
    int toJudge[kMaxPixels] = {};   // this frame's pixels whose jump the rules judge
    int heldPixels = 0;             // pixels with held set
    bool mayBePending = true;       // no Collect since the last Reset
};
