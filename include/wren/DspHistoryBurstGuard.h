// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Burst guard for one sensor line: interference must not start touches.
//
// Interference is white noise: it moves every sample, and moves each one
// independently of its neighbours. Two medians over the line tell it from
// what touches do:
//  - change: how far each sample's value moved since the last quiet frame.
//    A touch moves a handful of samples around the largest change, which the
//    median ignores (on a short line a wide finger and the noise may reach
//    half of it: the rest must stand out too, and scattered, since a palm
//    or a second finger landing with it is another smooth bump of changes
//    of one sign, while interference gives each sample a sign of its own);
//  - roughness: the absolute second difference |v[i-1] - 2 v[i] + v[i+1]|.
//    Touches, palms and ambient steps are smooth across the line and raise
//    it at a few samples only; two still fingers on a short line may raise
//    it at most samples, but they do not move.
// Each has a running level over quiet frames (an exponential mean over
// kFloorFrames frames, stepped every kLevelEvery frames). A frame whose change
// and roughness both exceed kFactor times their levels plus kMarginCounts is a
// burst, and the line of the last quiet frame is handed on instead, for at
// most kMaxHeldFrames frames in a row (a finger frozen longer would be
// wrong); then an empty line, for at most kMaxBlankFrames more, so that the
// rest of a long burst starts no touch and a held finger lifts once and lands
// again as the burst ends. A line that stays that noisy is its new normal:
// the levels then learn it over kFastFloorFrames frames, at every one of the
// next kRelearnFrames frames, which pass as they are. The kTrailFrames frames
// after a burst of two frames or more are handed the same line too: the
// glitch hold carries a sample's last burst jump one frame further, and one
// sample that high is a peak. The guard starts on the first line that has a
// baseline (a line without one reads 0 and shows no noise) and judges no frame
// for its first kWarmUpFrames frames, which only teach the levels.
class DspHistoryBurstGuard {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr float kFactor = 1.5f;
    static constexpr float kMarginCounts = 1.5f;
    static constexpr float kFloorFrames = 64.0f;
    static constexpr float kFastFloorFrames = 8.0f;  // after the hold limit
    static constexpr int kMaxHeldFrames = 50;
    static constexpr int kMaxBlankFrames = 100;  // after kMaxHeldFrames
    static constexpr int kRelearnFrames = 32;    // after both: four times kFastFloorFrames
    static constexpr int kLevelEvery = 8;        // quiet frames per step of the levels
    static constexpr int kTrailFrames = 2;
    static constexpr int kWarmUpFrames = 16;
    static constexpr int kBumpRadius = 4;  // samples either side of a touch's largest change
    // Samples in a row whose changes stand out with one sign and smoothly
    // (their second differences add up to less than half the changes): a
    // bump (a palm of 30 mm or more landing shows about 7), not
    // interference, whose signs and sizes are random.
    static constexpr int kRunSamples = 5;

    // lineValues: this frame's n values above the baselines (counts); scaled:
    // the line to be handed on, replaced by the last quiet frame's line in a
    // burst and in the frames that trail one. True when it was replaced.
    bool Guard(const int* lineValues, float* scaled, int n);
    // Forgets the last quiet frame and the level.
    void Reset();

    // Whether the last frame was held, blanked or trailed a burst.
    bool IsHolding() const { return heldFrames > 0 || trailFrames > 0; }

    float GetChangeLevel() const { return changeLevel; }
    float GetRoughnessLevel() const { return roughnessLevel; }

  private:
    // The quiet line into scaled, or an empty one once a burst outlasted
    // kMaxHeldFrames.
    void HandOnQuiet(float* scaled, int n) const;
    // One of the first frames after a start: the levels learn, the line
    // passes and becomes the quiet one.
    void WarmUp(const int* lineValues, const float* scaled, int n);
    // The samples within kBumpRadius of this frame's largest change, into
    // first..last; left as they are on a line too short to leave them out.
    void Bump(int n, int* first, int* last) const;
    // The samples outside skipFirst..skipLast whose change stands out above
    // limit, but for those of bumps (kRunSamples).
    int ScatteredAbove(const int* lineValues, int n, float limit, int skipFirst,
                       int skipLast) const;
    // Whether the median of values[0..count - 1] lies above limit and so do
    // a third or more of the entries outside skipFirst..skipLast (all of
    // them when skipFirst > skipLast), without reordering them.
    static bool MedianAbove(const int* values, int count, float limit, int skipFirst, int skipLast);
    // The median of values[0..count - 1] (which it may reorder).
    static float Median(int* values, int count);

    int quietValues[kMaxPixels] = {};
    float quietLine[kMaxPixels] = {};
    int changes[kMaxPixels] = {};    // this frame's, per sample
    int roughness[kMaxPixels] = {};  // this frame's, per inner sample
    float changeLevel = 0.0f;        // counts
    float roughnessLevel = 0.0f;     // counts
    int heldFrames = 0;
    int trailFrames = 0;    // frames still to hold after a burst
    int framesToLevel = 0;  // quiet frames until the levels next learn
    int primedLength = 0;   // samples of the quiet frame kept; 0 = none
    int warmUpFrames = 0;   // frames learnt since the start, up to kWarmUpFrames
    bool blanked = false;   // this burst outlasted kMaxHeldFrames: empty lines
    int relearnFrames = 0;  // frames still to learn a new noise at every frame
};
