// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Point.h"

#include <cmath>

// Holds a position with an integer state; clear and copy go through set, so all three fields
// change together.
void Point::clear() {
    set(0.0, 0.0, 0);
}

void Point::set(double newX, double newY, int newState) {
    x = newX;
    y = newY;
    state = newState;
}

void Point::copy(const Point& other) {
    set(other.x, other.y, other.state);
}

// Ignores the state; a NaN coordinate gives a NaN distance.
double Point::distance(const Point& other) const {
    const double dx = other.x - x;
    const double dy = other.y - y;
    return std::sqrt(dx * dx + dy * dy);
}
