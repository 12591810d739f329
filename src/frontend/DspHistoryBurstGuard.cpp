// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryBurstGuard.h"

#include <algorithm>

namespace {

int magnitude(int value) {
    return value < 0 ? -value : value;
}

}  // namespace

bool DspHistoryBurstGuard::Guard(const int* lineValues, float* scaled, int n) {
    if (n < 3) return false;
    if (primedLength != n) {
        primedLength = n;
        changeLevel = 0.0f;
        roughnessLevel = 0.0f;
        heldFrames = 0;
        std::copy(lineValues, lineValues + n, quietValues);
        std::copy(scaled, scaled + n, quietLine);
        return false;
    }
    for (int i = 0; i < n; ++i) scratch[i] = magnitude(lineValues[i] - quietValues[i]);
    const float change = Median(n);
    for (int i = 0; i < n - 2; ++i)
        scratch[i] = magnitude(lineValues[i] - 2 * lineValues[i + 1] + lineValues[i + 2]);
    const float roughness = Median(n - 2);
    const bool burst = change > kFactor * changeLevel + kMarginCounts &&
                       roughness > kFactor * roughnessLevel + kMarginCounts;
    if (burst && heldFrames < kMaxHeldFrames) {
        ++heldFrames;
        std::copy(quietLine, quietLine + n, scaled);
        return true;
    }
    // Past the limit the line is taken as it is and the levels learn it
    // quickly, until frames are quiet again against the new levels.
    if (!burst) heldFrames = 0;
    const float frames = burst ? kFastFloorFrames : kFloorFrames;
    changeLevel += (change - changeLevel) / frames;
    roughnessLevel += (roughness - roughnessLevel) / frames;
    std::copy(lineValues, lineValues + n, quietValues);
    std::copy(scaled, scaled + n, quietLine);
    return false;
}

float DspHistoryBurstGuard::Median(int count) {
    int* middle = scratch + count / 2;
    std::nth_element(scratch, middle, scratch + count);
    return static_cast<float>(*middle);
}

void DspHistoryBurstGuard::Reset() {
    primedLength = 0;
    changeLevel = 0.0f;
    roughnessLevel = 0.0f;
    heldFrames = 0;
}
