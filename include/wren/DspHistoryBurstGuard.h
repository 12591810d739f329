// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Burst guard for one sensor line: interference must not start touches.
//
// Interference is white noise: it moves every sample, and moves each one
// independently of its neighbours. Two medians over the line tell it from
// what touches do:
//  - change: how far each sample's value moved since the last quiet frame.
//    A touch moves a handful of samples, which the median ignores; a palm
//    landing moves many, but only once;
//  - roughness: the absolute second difference |v[i-1] - 2 v[i] + v[i+1]|.
//    Touches, palms and ambient steps are smooth across the line and raise
//    it at a few samples only; two still fingers on a short line may raise
//    it at most samples, but they do not move.
// Each has a running level over quiet frames (an exponential mean over
// kFloorFrames frames, stepped every kLevelEvery frames). A frame whose change and roughness both
// exceed kFactor times their levels plus kMarginCounts is a burst, and the line of the last quiet
// frame is handed on instead, for at most kMaxHeldFrames frames in a row (a line that stays that
// noisy is its new normal: the levels then learn it over kFastFloorFrames frames, the line passing
// as it is). The kTrailFrames frames after a burst of two frames or more are handed the quiet line
// too: the glitch hold carries a sample's last burst jump one frame further, and one sample that
// high is a peak.
class DspHistoryBurstGuard {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr float kFactor = 1.5f;
    static constexpr float kMarginCounts = 1.5f;
    static constexpr float kFloorFrames = 64.0f;
    static constexpr float kFastFloorFrames = 8.0f;  // after the hold limit
    static constexpr int kMaxHeldFrames = 50;
    static constexpr int kLevelEvery = 8;  // quiet frames per step of the levels
    static constexpr int kTrailFrames = 2;

    // lineValues: this frame's n values above the baselines (counts); scaled:
    // the line to be handed on, replaced by the last quiet frame's line in a
    // burst and in the frames that trail one. True when it was replaced.
    bool Guard(const int* lineValues, float* scaled, int n);
    // Forgets the last quiet frame and the level.
    void Reset();

    float GetChangeLevel() const { return changeLevel; }
    float GetRoughnessLevel() const { return roughnessLevel; }

  private:
    // Whether the median of values[0..count - 1] lies above limit, without
    // reordering them.
    static bool MedianAbove(const int* values, int count, float limit);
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
};
