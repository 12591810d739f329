// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Dead-sample repair for one sensor line.
//
// A live sample's reading changes from frame to frame with the sensor's
// noise; one whose reading has not changed for kStillFrames frames while a
// neighbour has changed within that time is dead or stuck. Its value is
// replaced by an interpolation of the live samples around it until its
// reading moves again.
//
// The interpolation is the four-point (cubic) midpoint rule
// (-v[i-2] + 4 v[i-1] + 4 v[i+1] - v[i+2]) / 6, taken on the logarithm of
// the values where all four lie clearly above the noise: a touch's bump is
// close to a Gaussian, which is a parabola in the logarithm, and the rule is
// exact for parabolas, so a dead sample under a finger is restored with its
// height and the peak stays where it was. Near the ends, or beside another
// dead sample, the mean of the nearest live sample on each side is used.
class DspHistoryDeadSamples {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr int kStillFrames = 50;  // half a second at 100 frames per second
    // Values (line units) above which the logarithmic rule is used.
    static constexpr float kLogFloor = 3.0f;

    // Per frame: follows each sample's raw reading (samples[i] & 255, i < n).
    void Track(const int* samples, int n);
    // Replaces the value of each dead sample (values: n line values).
    void Repair(float* values, int n) const;
    // Forgets the readings seen so far.
    void Reset();

    bool IsDead(int i, int n) const;

  private:
    bool Moved(int i) const { return stillFrames[i] < kStillFrames; }
    float Interpolate(const float* values, int n, int i) const;

    int lastReading[kMaxPixels] = {};
    int stillFrames[kMaxPixels] = {};  // frames without a change, up to kStillFrames
    bool primed = false;               // lastReading holds a frame
};
