// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak.h"
#include "PointerAB.h"
#include "Smooth.h"
#include "TouchOnset.h"

// Single-touch merge: turns the primary peaks of line A and line B into one
// pointer per frame, (state, a, b) with a and b the two peaks' positions, and
// hands it to its smoother.
//
// Each line's primary peak is recorded per frame in a ring of 256 frames.
// When line B completes the frame it is compared with the one before:
//  - touch (state 1): both peaks above their low threshold and each within a
//    quarter of its line's samples of its previous index;
//  - press (state 2, while touching): set when both peaks are above their
//    high threshold and moved at most one sample, released only when either
//    line has no peak or falls below 0.8 of its high threshold. A frame that
//    loses the touch reads 0 but keeps the press.
// The first four frames after construction or a reset, and any frame while
// fewer than 8 frames arrive per slow poll, never touch. With
// touchOnsetFactor on, a frame after one without a touch candidate (a line
// below its low threshold) also touches when both peaks stand clear of their
// lines' noise floors (see TouchOnset), without the place test.
class DspMergeSingle {
  public:
    static constexpr int kRingSize = 256;    // frames kept per line
    static constexpr int kLineSlots = 4;     // line indices recorded
    static constexpr int kMaxSamples = 128;  // longest line recorded

    DspMergeSingle() = default;

    // One line's peaks, with the line's thresholds (low = 0.9 x high). The
    // secondary peak is not used. Line indices 0..3 are recorded, others
    // ignored; lastLine completes the frame, which is judged and pushed to the
    // smoother. A count of 0 or less resets the frame count and both flags
    // and outputs nothing.
    void push(int count, int lineIndex, bool lastLine, DspPeak const& primary,
              DspPeak const& secondary, float low, float high);
    // Reloads framesPerPoll from the settings store, then polls the smoother.
    void PollSlow();
    // Judges the completed frame: sets touching, pressed, posA and posB.
    void Process();

    // 0 not touching, 1 touching, 2 touching and pressed.
    static int CalcState(bool touching, bool pressed);
    // index >= 0 and value > threshold.
    static bool IsAboveThreshold(int index, float value, float threshold);
    // index < 0 or value < threshold.
    static bool IsBelowThreshold(int index, float value, float threshold);
    // Both indices >= 0 and at most maxJump apart.
    static bool IsIndexValid(int previous, int current, int maxJump);
    // x limited to lo..hi; lo for a NaN.
    static double CLAMP(double x, double lo, double hi);

    // Inspection.
    PointerAB const& GetPointer() const { return pointer; }
    float GetThresholdLow() const { return thresholdLow; }
    float GetThresholdHigh() const { return thresholdHigh; }
    int GetHistoryPos() const { return historyPos; }
    int GetFrameCount() const { return frameCount; }
    bool IsTouching() const { return touching; }
    bool IsPressed() const { return pressed; }

  private:
    // The first-frame touch-down on top of the place test (option on).
    void judgeOnset(bool candidate, bool previousCandidate);

    // One line's record per frame slot; starts zeroed (index 0, flags false).
    struct LineHistory {
        int sampleCount = 0;  // samples at the last push, 0..128
        int peakIndex[kRingSize] = {};
        bool aboveLow[kRingSize] = {};
        bool aboveHigh[kRingSize] = {};
        bool belowHighRelease[kRingSize] = {};  // no peak, or below 0.8 x high
        float peakPos[kRingSize] = {};
    };

    float thresholdLow = 0.0f;  // of the line last pushed, filtered units
    float thresholdHigh = 0.0f;
    float thresholdHighRelease = 0.0f;  // thresholdHigh x 0.8
    int framesPerPoll = 50;
    int historyPos = 0;  // ring slot of the current frame
    int frameCount = 0;  // frames merged, up to 256
    LineHistory lines[kLineSlots];
    bool touching = false;
    bool pressed = false;
    float posA = 0.0f;  // line A's primary peak position, this frame
    float posB = 0.0f;
    PointerAB pointer;  // handed to the smoother
    Smooth smooth;
    TouchOnset onset;  // off unless touchOnsetFactor > 0
};
