// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspConvolve.h"
#include "DspHistoryBurstGuard.h"
#include "DspHistoryDeadSamples.h"
#include "DspHistoryJumpGuard.h"
#include "DspHistoryOptions.h"
#include "DspHistorySensor.h"
#include "DspHistoryTouchHold.h"
#include "DspHistoryWideObjects.h"

// History stage of one sensor line: removes each pixel's slowly moving
// background and scales what rises above it.
//
// Per frame each pixel's reading is followed through the 8-bit wrap and the
// pixel's baseline (the lowest of its last 30 slow-poll period means) is
// subtracted; the result, an integer in raw reading units that may be
// negative, is multiplied by the gain and handed to the convolution stage.
// A jump of more than 120 at any pixel marks a broken frame and restarts the
// whole line; the line then reads 0 until two slow polls have rebuilt the
// baselines.
//
// Samples are one byte each: the only sample width carried is 1. A line of
// width 2 is ignored (the splitter never passes one).
//
// The robust options (DspHistoryOptions, read from the settings store at each
// slow poll) add guards to this path: glitch hold and step carry-over as the
// pixels take their readings, baseline hold under a touch, dead-sample
// repair, wide-object rejection and the burst guard on the line handed on.
// With all of them off the plain path runs, unchanged.
class DspHistory {
  public:
    static constexpr int kMaxPixels = 128;
    static constexpr float kStartGain = 0.9f;  // gain before the first slow poll

    DspHistory() = default;

    // Processes one line of n samples (raw readings, only the low 8 bits
    // count). n is cut to 0..128. lineIndex (0 line A, 1 line B) is kept from
    // the first push with a non-negative index on; the index given is passed
    // on with lastLine. The line is cleared and nothing passed on when samples is null
    // or n is 0; it is cleared and still passed on (all zero) when the number
    // of samples changes or the frame is broken. Ignored while no line index
    // is known, and for a sample width of 2; any other width counts as 1.
    void push(int n, int sampleWidth, int* samples, int lineIndex, bool lastLine);
    // Closes the period of every pixel in use, reloads the gain from the
    // Sensitivity setting ((Sensitivity + 5) / 20) and the robust options,
    // then polls the convolution stage.
    void PollSlow();

    // output[i] = input[i] x gain for i in 0..n - 1, the product formed exactly
    // (for |input| < 2^29) and rounded once to float.
    static void Scale(int n, const int* input, float* output, float gain);
    // Clears all 128 pixels.
    void HistoryClear();
    // Hands pixel i samples[i] & 255 for each pixel in use; stops at the first
    // pixel that rejects its reading and returns false.
    bool HistoryCollect(const int* samples);
    // Closes the period of each pixel in use.
    void HistoryUpdate();
    // Line value i = reading of pixel i above its baseline, for each pixel in use.
    void HistoryRead();

    // Inspection.
    int GetLineIndex() const { return lineIndex; }
    int GetPixelsInUse() const { return pixelsInUse; }
    float GetGain() const { return gain; }
    const DspHistorySensor& GetPixel(int i) const { return pixels[i]; }
    // Baseline-subtracted values (raw units) and the scaled line of the last frame.
    const int* GetLineValues() const { return lineValues; }
    const float* GetScaledValues() const { return scaledValues; }
    const DspConvolve& GetConvolve() const { return convolve; }
    DspConvolve& GetConvolve() { return convolve; }
    const DspHistoryOptions& GetOptions() const { return options; }
    const DspHistoryJumpGuard& GetJumpGuard() const { return jumpGuard; }
    const DspHistoryTouchHold& GetTouchHold() const { return touchHold; }
    const DspHistoryDeadSamples& GetDeadSamples() const { return deadSamples; }
    const DspHistoryBurstGuard& GetBurstGuard() const { return burstGuard; }
    const DspHistoryWideObjects& GetWideObjects() const { return wideObjects; }
    DspHistoryWideObjects& GetWideObjects() { return wideObjects; }

  private:
    // The per-frame path with robust options on: pixels in use are set and
    // the line index known.
    void PushRobust(int* samples, int lineIndex, bool lastLine);
    // Clears the line and the robust stages' state.
    void ClearAll();

    int lineIndex = -1;   // -1 until a push brings a non-negative index
    int pixelsInUse = 0;  // 0..128
    float gain = kStartGain;
    DspHistorySensor pixels[kMaxPixels];  // each starts cleared
    int lineValues[kMaxPixels] = {};
    float scaledValues[kMaxPixels] = {};
    DspConvolve convolve;
    DspHistoryOptions options;  // all off until a slow poll reads them
    DspHistoryJumpGuard jumpGuard;
    DspHistoryTouchHold touchHold;
    DspHistoryDeadSamples deadSamples;
    DspHistoryBurstGuard burstGuard;
    DspHistoryWideObjects wideObjects;
};
