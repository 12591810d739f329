// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// One touch candidate or tracked finger position of the dual-finger path, in
// normalised sensor coordinates: x is a position along line A, y along line B,
// both 0.0 (first sample) to 1.0 (last sample). A plain value record.
class Point {
  public:
    double x = 0.0;  // position on line A, normalised 0..1
    double y = 0.0;  // position on line B, normalised 0..1
    int state = 0;   // touch state code; tracking writes 0 (no touch) and 2 (press)

    Point() = default;
    Point(double newX, double newY, int newState) : x(newX), y(newY), state(newState) {}

    // Back to (0.0, 0.0), state 0.
    void clear();
    // Sets all three fields.
    void set(double newX, double newY, int newState);
    // Copies all three fields of other, state included.
    void copy(const Point& other);

    double getX() const { return x; }
    double getY() const { return y; }
    int getState() const { return state; }
    // Each setter changes one field and leaves the others alone.
    void setX(double newX) { x = newX; }
    void setY(double newY) { y = newY; }
    void setState(int newState) { state = newState; }

    // Euclidean distance to other in sensor units; NaN if a coordinate is NaN.
    double distance(const Point& other) const;
};
