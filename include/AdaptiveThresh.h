// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspPeak.h"

// Learns how much stronger line B's touches are than line A's: the ratio of
// the sums of the first 50 primary-peak values above the threshold on each
// line, limited to 0.7..1.3. Line B's thresholds are scaled by it.
//
// Learning restarts (counts and sums to 0) whenever the integer part of the
// threshold changes; the previous coefficient stays in force until the new
// one is complete.
class AdaptiveThresh {
  public:
    static constexpr int kSamples = 50;  // values collected per line
    static constexpr float kMinCoef = 0.7f;
    static constexpr float kMaxCoef = 1.3f;

    AdaptiveThresh() = default;

    // Offers one line's primary peak; lastLine true for line B. A value is
    // collected only while learning and when strictly above threshold.
    void push(bool lastLine, DspPeak const& peak, float threshold);
    // The coefficient in force (line B over line A), 1.0 until first learned.
    float getCoef() const { return coef; }

    // Inspection.
    bool IsLearning() const { return learning; }
    int GetCountA() const { return countA; }
    int GetCountB() const { return countB; }

  private:
    bool learning = true;
    int lastThreshold = 0;  // threshold last seen, truncated toward zero
    int countA = 0;         // line-A values collected, 0..50
    int countB = 0;
    float sumA = 0.0f;
    float sumB = 0.0f;
    float coef = 1.0f;
};
