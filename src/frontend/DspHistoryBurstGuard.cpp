// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryBurstGuard.h"

#include <algorithm>

bool DspHistoryBurstGuard::Guard(const int* lineValues, float* scaled, int n) {
    if (n <= 0) return false;
    if (primedLength != n) {
        primedLength = n;
        floorLevel = 0.0f;
        heldFrames = 0;
        std::copy(lineValues, lineValues + n, quietValues);
        std::copy(scaled, scaled + n, quietLine);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const int move = lineValues[i] - quietValues[i];
        moves[i] = move < 0 ? -move : move;
    }
    int* middle = moves + n / 2;
    std::nth_element(moves, middle, moves + n);
    const float floor = static_cast<float>(*middle);
    const bool burst = floor > kFactor * floorLevel + kMarginCounts;
    if (burst && heldFrames < kMaxHeldFrames) {
        ++heldFrames;
        std::copy(quietLine, quietLine + n, scaled);
        return true;
    }
    // Past the limit the line is taken as it is and the level learns it
    // quickly, until frames are quiet again against the new level.
    if (!burst) heldFrames = 0;
    floorLevel += (floor - floorLevel) / (burst ? kFastFloorFrames : kFloorFrames);
    std::copy(lineValues, lineValues + n, quietValues);
    std::copy(scaled, scaled + n, quietLine);
    return false;
}

void DspHistoryBurstGuard::Reset() {
    primedLength = 0;
    floorLevel = 0.0f;
    heldFrames = 0;
}
