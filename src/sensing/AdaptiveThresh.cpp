// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "AdaptiveThresh.h"

#include "SaturatingTrunc.h"

void AdaptiveThresh::push(bool lastLine, DspPeak const& peak, float threshold) {
    const int truncated = wren::detail::saturatingTrunc(threshold);
    if (truncated != lastThreshold) {
        learning = true;
        lastThreshold = truncated;
        countA = 0;
        countB = 0;
        sumA = 0.0f;
        sumB = 0.0f;
    }
    if (!learning) return;

    if (peak.value > threshold) {
        if (lastLine && countB <= kSamples - 1) {
            sumB += peak.value;
            ++countB;
        } else if (!lastLine && countA <= kSamples - 1) {
            sumA += peak.value;
            ++countA;
        }
    }
    if (countA == kSamples && countB == kSamples) {
        coef = sumB / sumA;
        // Written as "not at most" so that a NaN ratio also ends at the top.
        if (!(coef <= kMaxCoef)) {
            coef = kMaxCoef;
        } else if (coef < kMinCoef) {
            coef = kMinCoef;
        }
        learning = false;
    }
}
