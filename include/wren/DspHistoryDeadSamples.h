// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Dead-sample repair for one sensor line.
//
// Two faults are recognised:
//  - stuck: the raw reading has not changed for kStillFrames frames while a
//    neighbour's has (a live sample's reading moves with the sensor's noise);
//  - dead: the sample does not rise with its neighbours. While one
//    neighbour stands at least kTouchCounts above its baseline and the other
//    at least kFlankCounts, a live sample between them reads well above
//    kDeadRatio of their mean (a touch's bump is smooth, and the valley
//    between two fingers is that deep only where its sides are lower than
//    that); one that reads below it for kDeadFrames touched frames in a row
//    is dead, until it reads above kLiveRatio for kDeadFrames touched frames.
// The value of a faulty sample is replaced by an interpolation of the live
// samples around it.
//
// The interpolation is the four-point (cubic) midpoint rule
// (-v[i-2] + 4 v[i-1] + 4 v[i+1] - v[i+2]) / 6, taken on the logarithm of
// the values where all four lie clearly above the noise: a touch's bump is
// close to a Gaussian, which is a parabola in the logarithm, and the rule is
// exact for parabolas, so a dead sample under a finger is restored with its
// height and the peak stays where it was. Near the ends, or beside another
// faulty sample, the mean of the nearest live sample on each side is used.
class DspHistoryDeadSamples {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr int kStillFrames = 50;  // half a second at 100 frames per second
    static constexpr int kTouchCounts = 8;   // eight times the sensor's noise
    static constexpr int kFlankCounts = 4;
    static constexpr float kDeadRatio = 0.25f;
    static constexpr float kLiveRatio = 0.7f;
    static constexpr int kDeadFrames = 3;
    // Values (line units) above which the logarithmic rule is used.
    static constexpr float kLogFloor = 3.0f;

    // Per frame: follows each sample's raw reading (samples[i] & 255) and its
    // value above the baseline (lineValues[i], counts), i < n.
    void Track(const int* samples, const int* lineValues, int n);
    // Replaces the value of each faulty sample (values: n line values).
    void Repair(float* values, int n) const;
    // Forgets everything seen so far.
    void Reset();

    bool IsFaulty(int i, int n) const;
    bool IsStuck(int i, int n) const;
    bool IsDead(int i) const { return dead[i]; }

  private:
    bool Moved(int i) const { return stillFrames[i] < kStillFrames; }
    bool Live(int i, int n) const { return !IsFaulty(i, n); }
    void JudgeResponse(const int* lineValues, int n, int i);
    float Interpolate(const float* values, int n, int i) const;

    int lastReading[kMaxPixels] = {};
    int stillFrames[kMaxPixels] = {};  // frames without a change, up to kStillFrames
    int evidence[kMaxPixels] = {};     // touched frames in a row against the current verdict
    bool dead[kMaxPixels] = {};
    bool primed = false;  // lastReading holds a frame
};
