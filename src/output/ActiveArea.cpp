// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ActiveArea.h"

#include "Memory.h"

// Drops or remaps a pointer position against a rectangle whose bounds and mode PollSlow() copies
// from Memory, so a changed setting acts from the next poll on.
void ActiveArea::PollSlow() {
    const Memory* memory = Memory::getInstance();
    areaTop = memory->areaTop;
    areaLeft = memory->areaLeft;
    areaRight = memory->areaRight;
    areaBottom = memory->areaBottom;
    areaMode = memory->areaMode;
}

bool ActiveArea::isExcluded(float x, float y) const {
    if (areaMode == 0) return x < areaLeft || x > areaRight || y < areaTop || y > areaBottom;
    if (areaMode == 2) return x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f;
    return false;
}

// Scales the unit square into the area: with left 0.2 and right 0.6, x = 0.5 becomes 0.4.
void ActiveArea::mapIncludeMode(float& x, float& y) const {
    if (areaMode != 2) return;
    x = areaLeft + (areaRight - areaLeft) * x;
    y = areaTop + (areaBottom - areaTop) * y;
}

void ActiveArea::apply(PointerXY& p) const {
    if (isExcluded(p.x, p.y)) {
        p.reportState = 0;
    } else {
        mapIncludeMode(p.x, p.y);
    }
}
