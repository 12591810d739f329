// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "AdaptiveThresh.h"
#include "DspMergeCalib.h"
#include "DspMergeMT.h"
#include "DspMergeSingle.h"
#include "DspPeak.h"

// The one stage between both lines' peak finders and the merge paths.
//
// For every line it feeds the primary peak to the calibration capture and to
// the adaptive threshold, then calls the merge path chosen by senseMode (1
// single touch, 2 dual touch, other values none) with the line's thresholds:
// high = Threshold for line A and Threshold x the adaptive coefficient for
// line B, low = 0.9 x high.
//
// Until its first effective slow poll senseMode is 0 (no merge path) and the
// threshold 9.1. The slow poll reaches this shared stage twice per period,
// once through each line's chain; it acts on every second call.
class DspSense {
  public:
    static DspSense* inst;

    // The one instance, built on the first call; never destroyed.
    static DspSense* getInst();

    // The chain uses getInst(); a test may build a stage of its own.
    DspSense() = default;

    // One line's primary and secondary peak from its peak finder: line A
    // (lineIndex 0, lastLine false), then line B (1, true); count is the
    // line's sample count.
    void push(int count, int lineIndex, bool lastLine, DspPeak const& primary,
              DspPeak const& secondary);
    // On every second call: reloads senseMode and Threshold, polls the
    // calibration capture, then the selected merge path.
    void PollSlow();

    // Inspection.
    int GetSenseMode() const { return senseMode; }
    float GetThreshold() const { return threshold; }
    DspMergeSingle const& GetMergeSingle() const { return mergeSingle; }
    DspMergeMT const& GetMergeMT() const { return mergeMT; }
    DspMergeCalib const& GetMergeCalib() const { return mergeCalib; }
    AdaptiveThresh const& GetAdaptiveThresh() const { return adaptiveThresh; }

  private:
    DspMergeSingle mergeSingle;
    DspMergeMT mergeMT;
    DspMergeCalib mergeCalib;
    AdaptiveThresh adaptiveThresh;
    int senseMode = 0;
    float threshold = 9.1f;           // Threshold setting, filtered units
    float effectiveThreshold = 0.0f;  // high threshold of the line being pushed
    int pollPhase = 0;
};
