// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// First-frame touch-down for the single-touch merge (opt-in, touchOnsetFactor).
//
// The merge confirms a touch by finding both lines' peaks above the threshold
// in two frames running, at nearly the same place. On the first frame of a
// touch that test compares the finger with the noise peak of the frame
// before, which says nothing about the finger, and costs a frame (often two:
// the noise peak is rarely near the finger). This stage instead learns each
// line's noise floor, the mean height of its primary peak in frames without a
// touch, and lets a frame that follows one without any touch candidate touch
// at once when both peaks stand a factor above their floors. Noise on one
// frame does not reach that bar where the threshold alone would let it
// through, so the gate adds no false touch at high noise.
class TouchOnset {
  public:
    static constexpr int kLines = 2;          // line A, line B
    static constexpr int kLearnFrames = 64;   // mean of the first ones, then a 1/64 average
    static constexpr int kUsableFrames = 32;  // frames learned before the gate opens

    // factor > 0 switches the gate on (heights above factor x floor are
    // clear); 0 or less, or not a number, switches it off. The learned floors
    // stay, so a gate switched on again opens at once.
    void Configure(float factor);
    bool IsEnabled() const { return enabled; }

    // This frame's primary peak of line 0 (A) or 1 (B): its index (< 0 for
    // none) and height, with the line's low threshold, in filtered-line
    // units; other lines are ignored.
    void Offer(int line, int index, float value, float thresholdLow);
    // True when both lines' heights of this frame are clear of their floors.
    // False while the gate is off or a floor is not learned yet.
    bool IsClear() const;
    // Learns this frame's heights as noise: call for frames that report no touch.
    void LearnQuiet();

    // Inspection: line's floor in filtered-line units (0 until learned).
    float GetFloor(int line) const { return floor[line]; }

  private:
    void learn(int line);

    bool enabled = false;
    float factor = 0.0f;
    float height[kLines] = {};    // this frame's primary peak heights
    bool hasPeak[kLines] = {};    // this frame's line had a peak
    float learnCap[kLines] = {};  // largest height learned this frame
    float floor[kLines] = {};     // mean noise height of the primary peak
    int learned[kLines] = {};     // frames learned per line, up to kLearnFrames
};
