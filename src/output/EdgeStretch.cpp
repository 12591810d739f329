// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "EdgeStretch.h"

#include "ClampToRange.h"
#include "Memory.h"

namespace {

// In double so that a setting near INT_MAX cannot overflow.
float gainFor(int setting) {
    return EdgeStretch::CLAMP(static_cast<float>((static_cast<double>(setting) + 100.0) / 100.0),
                              1.0f, 2.0f);
}

// Distance of the border from its edge, in float; not clamped, so a large
// setting may move a border past the middle of the screen.
float bandFor(int setting) {
    return static_cast<float>(setting) / 4000.0f;
}

}  // namespace

void EdgeStretch::PollSlow() {
    const Memory* memory = Memory::getInstance();
    leftGain = gainFor(memory->edgeStretchLeft);
    topGain = gainFor(memory->edgeStretchTop);
    rightGain = gainFor(memory->edgeStretchRight);
    bottomGain = gainFor(memory->edgeStretchBottom);
    leftBorder = 0.05f + bandFor(memory->edgeStretchLeft);
    topBorder = 0.05f + bandFor(memory->edgeStretchTop);
    rightBorder = 0.95f - bandFor(memory->edgeStretchRight);
    bottomBorder = 0.95f - bandFor(memory->edgeStretchBottom);
}

void EdgeStretch::push(PointerXY& p) const {
    float x = p.x;
    if (x < leftBorder) {
        x = leftBorder - (leftBorder - x) * leftGain;
    } else if (x > rightBorder) {
        x = rightBorder + (x - rightBorder) * rightGain;
    }
    x = CLAMP(x, 0.0f, 1.0f);

    float y = p.y;
    if (y < topBorder) {
        y = topBorder - (topBorder - y) * topGain;
    } else if (y > bottomBorder) {
        y = bottomBorder + (y - bottomBorder) * bottomGain;
    }
    y = CLAMP(y, 0.0f, 1.0f);

    p.x = x;
    p.y = y;
}

float EdgeStretch::CLAMP(float v, float lo, float hi) {
    return wren::detail::clampToRange(v, lo, hi);
}
