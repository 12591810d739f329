// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Burst guard for one sensor line: interference must not start touches.
//
// The noise floor of a frame is the median, over the line's samples, of how
// far each sample's value moved since the last quiet frame. A touch moves a
// handful of samples and leaves the median alone; interference moves them
// all. The floor's running level follows quiet frames (an exponential mean
// over kFloorFrames frames); a frame whose floor exceeds kFactor times that
// level plus kMarginCounts is a burst, and the line of the last quiet frame
// is handed on instead, for at most kMaxHeldFrames frames in a row (a line
// that stays that noisy is its new normal: the level then learns it over
// kFastFloorFrames frames, the line passing as it is).
class DspHistoryBurstGuard {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr float kFactor = 1.5f;
    static constexpr float kMarginCounts = 1.5f;
    static constexpr float kFloorFrames = 64.0f;
    static constexpr float kFastFloorFrames = 8.0f;  // after the hold limit
    static constexpr int kMaxHeldFrames = 50;

    // lineValues: this frame's n values above the baselines (counts); scaled:
    // the line to be handed on, replaced by the last quiet frame's line in a
    // burst. True when the frame was a burst.
    bool Guard(const int* lineValues, float* scaled, int n);
    // Forgets the last quiet frame and the level.
    void Reset();

    float GetFloorLevel() const { return floorLevel; }

  private:
    int quietValues[kMaxPixels] = {};
    float quietLine[kMaxPixels] = {};
    int moves[kMaxPixels] = {};  // scratch for the median
    float floorLevel = 0.0f;     // counts
    int heldFrames = 0;
    int primedLength = 0;  // samples of the quiet frame kept; 0 = none
};
