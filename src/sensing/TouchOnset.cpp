// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "TouchOnset.h"

void TouchOnset::Configure(float value) {
    enabled = value > 0.0f;  // false for NaN too
    factor = enabled ? value : 0.0f;
}

void TouchOnset::Offer(int line, int index, float value, float thresholdLow) {
    if (line < 0 || line >= kLines) return;
    hasPeak[line] = index >= 0;
    height[line] = index >= 0 ? value : 0.0f;
    // Untouched frames include the first frame of a touch that did not pass
    // and the last ones of a lift: a height learned is limited to twice the
    // floor (noise peaks stay within that nearly always) or the threshold,
    // whichever is higher, so a finger does not lift the floor and a floor
    // learned near zero can still grow.
    const float twice = 2.0f * floor[line];
    learnCap[line] = twice > thresholdLow ? twice : thresholdLow;
}

bool TouchOnset::IsClear() const {
    if (!enabled) return false;
    for (int i = 0; i < kLines; ++i) {
        if (learned[i] < kUsableFrames) return false;
        if (!(height[i] > factor * floor[i])) return false;
    }
    return true;
}

void TouchOnset::LearnQuiet() {
    for (int i = 0; i < kLines; ++i) learn(i);
}

void TouchOnset::learn(int i) {
    // A line without a peak tells nothing about the noise's height.
    if (!hasPeak[i]) return;
    float h = height[i];
    if (learned[i] >= 8 && h > learnCap[i]) h = learnCap[i];
    if (learned[i] < kLearnFrames) ++learned[i];
    floor[i] += (h - floor[i]) / static_cast<float>(learned[i]);
}
