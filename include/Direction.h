// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Point.h"

// The unit vector of one finger's recent motion. Small movements accumulate:
// the vector is only renewed once the finger is more than DIS_THRESHOLD away
// from prepoint, and then spans the whole movement since prepoint.
class Direction {
  public:
    // Least movement (strictly more), in sensor units, that renews the direction.
    static constexpr double DIS_THRESHOLD = 0.03;

    // Zero prepoint and direction, stepnum 2 (the first long enough move updates at once).
    Direction() = default;

    // As new: prepoint and direction (0.0, 0.0, state 0), stepnum 2.
    void clear();
    // stepnum 0: the next two changeDirection calls only count, the third may update.
    void stepnumClear();
    // prepoint = p, state included; direction and stepnum unchanged.
    void setPrepoint(const Point& p);
    // With stepnum >= 2 and p more than DIS_THRESHOLD from prepoint: direction becomes
    // the unit vector prepoint -> p (state 2) and prepoint becomes p. Otherwise, with
    // stepnum <= 1, stepnum counts up by one; else nothing changes. A NaN distance never
    // updates the direction.
    void changeDirection(const Point& p);
    // A copy of the unit vector (state 2 once set); the zero vector before any update.
    Point getDirection() const { return direction; }

    // Read-only views of the state.
    const Point& getPrepoint() const { return prepoint; }
    int getStepnum() const { return stepnum; }

  private:
    Point prepoint;   // where the next displacement is measured from
    Point direction;  // unit vector of the last accepted motion
    int stepnum = 2;  // an update needs 2 or more
};
