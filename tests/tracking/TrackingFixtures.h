// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <initializer_list>

#include "DspPeak.h"
#include "DspPeak2D.h"
#include "Line.h"
#include "Point.h"

namespace tracking_test {

// A confirmed finger at (x, y).
inline Point finger(double x, double y) {
    return Point(x, y, 2);
}

// Feeds the points to the track with ordinary inserts, in order.
inline void feed(Line& track, std::initializer_list<Point> points) {
    for (Point p : points) track.insert(p);
}

// One peak of line A and one of line B, as the dual-touch merge pairs them.
inline DspPeak2D peakPair(float posA, float valueA, float posB, float valueB) {
    DspPeak a;
    a.Set(1, posA, valueA);
    DspPeak b;
    b.Set(1, posB, valueB);
    DspPeak2D pair;
    pair.Clear();
    pair.Init(a, b);
    return pair;
}

}  // namespace tracking_test

// Point equality on all three fields, for readable expectations.
#define EXPECT_POINT_EQ(actual, ex, ey, estate) \
    do {                                        \
        const Point& actual_ = (actual);        \
        EXPECT_DOUBLE_EQ(actual_.x, (ex));      \
        EXPECT_DOUBLE_EQ(actual_.y, (ey));      \
        EXPECT_EQ(actual_.state, (estate));     \
    } while (0)
