// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Direction.h"

void Direction::clear() {
    prepoint.clear();
    direction.clear();
    stepnum = 2;
}

void Direction::stepnumClear() {
    stepnum = 0;
}

void Direction::setPrepoint(const Point& p) {
    prepoint.copy(p);
}

void Direction::changeDirection(const Point& p) {
    const double d = prepoint.distance(p);
    // Written so that a NaN distance fails the test and only counts the step.
    if (d > DIS_THRESHOLD && stepnum > 1) {
        direction.set((p.x - prepoint.x) / d, (p.y - prepoint.y) / d, 2);
        prepoint.copy(p);
    } else if (stepnum <= 1) {
        ++stepnum;
    }
}
