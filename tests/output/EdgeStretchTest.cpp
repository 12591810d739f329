// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "EdgeStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "Memory.h"

namespace {

// The four settings come first, in the order left, top, right, bottom, then the input point and
// the point expected after the push.
struct StretchCase {
    int left;
    int top;
    int right;
    int bottom;
    float x;
    float y;
    float expectedX;
    float expectedY;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StretchCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const StretchCase& c, std::ostream* out) {
    *out << "settings (" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom
         << ") point (" << c.x << ", " << c.y << ")";
}

class EdgeStretchFigures : public ::testing::TestWithParam<StretchCase> {};

}  // namespace

TEST_P(EdgeStretchFigures, StretchesAndClamps) {
    const StretchCase c = GetParam();
    Memory* memory = Memory::getInstance();
    // All four sides are written for each case because Memory is shared; a side left out would
    // keep the value of an earlier test.
    memory->edgeStretchLeft = c.left;
    memory->edgeStretchTop = c.top;
    memory->edgeStretchRight = c.right;
    memory->edgeStretchBottom = c.bottom;
    EdgeStretch stretch;
    // The settings take effect at the poll, so it has to come after the writes above and before
    // the push.
    stretch.PollSlow();
    PointerXY p;
    // Two different values that are not under test: push edits the point in place and must leave
    // both as they are.
    p.state = 2;
    p.reportState = 1;
    p.x = c.x;
    p.y = c.y;
    stretch.push(p);
    EXPECT_NEAR(p.x, c.expectedX, 1e-6);
    EXPECT_NEAR(p.y, c.expectedY, 1e-6);
    EXPECT_EQ(p.state, 2);
    EXPECT_EQ(p.reportState, 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, EdgeStretchFigures,
                         ::testing::Values(
                             // All 0: points inside pass, points outside are clamped.
                             StretchCase{0, 0, 0, 0, 0.01f, 0.99f, 0.01f, 0.99f},
                             StretchCase{0, 0, 0, 0, -0.2f, 1.3f, 0.0f, 1.0f},
                             // 40: gain 1.4, border 0.06.
                             StretchCase{40, 0, 0, 0, 0.02f, 0.5f, 0.004f, 0.5f},
                             StretchCase{40, 0, 0, 0, 0.06f, 0.5f, 0.06f, 0.5f},
                             StretchCase{40, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f},
                             StretchCase{0, 0, 40, 0, 0.98f, 0.5f, 0.996f, 0.5f},
                             StretchCase{0, 40, 0, 40, 0.5f, 0.02f, 0.5f, 0.004f},
                             StretchCase{0, 40, 0, 40, 0.5f, 0.98f, 0.5f, 0.996f},
                             // 100: gain 2, border 0.075; at or below 0.0375 reaches the edge.
                             StretchCase{100, 0, 0, 0, 0.0375f, 0.5f, 0.0f, 0.5f},
                             StretchCase{100, 0, 0, 0, 0.01f, 0.5f, 0.0f, 0.5f},
                             StretchCase{100, 0, 0, 0, 0.05f, 0.5f, 0.025f, 0.5f},
                             // 300: gain stays 2, border moves to 0.125.
                             StretchCase{300, 0, 0, 0, 0.1f, 0.5f, 0.075f, 0.5f},
                             // Negative: gain 1, narrower band, the point is unchanged.
                             StretchCase{-40, -40, -40, -40, 0.03f, 0.98f, 0.03f, 0.98f},
                             // A corner point is stretched on both axes.
                             StretchCase{40, 40, 0, 0, 0.02f, 0.02f, 0.004f, 0.004f}));

// Once polled, a setting of 100 would take x = 0.02 to the edge: 0.075 - 0.055 * 2 is below 0. An
// unchanged x therefore shows that the stored value is not yet in use, while y is still clamped.
TEST(EdgeStretch, OnlyClampsBeforeTheFirstPoll) {
    Memory::getInstance()->edgeStretchLeft = 100;
    EdgeStretch stretch;
    PointerXY p;
    p.x = 0.02f;
    p.y = 1.5f;
    stretch.push(p);
    EXPECT_FLOAT_EQ(p.x, 0.02f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
}

TEST(EdgeStretch, ExtremeSettingsStayFinite) {
    Memory* memory = Memory::getInstance();
    memory->edgeStretchLeft = 2147483647;
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
    memory->edgeStretchRight = -2147483647 - 1;
    EdgeStretch stretch;
    stretch.PollSlow();
    PointerXY p;
    p.x = 0.5f;
    stretch.push(p);
    // A NaN fails both comparisons, so the two bounds also prove that the result is a number.
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 1.0f);
}

// NaN compares false with everything, so a clamp that only tests for values beyond its bounds
// would return it unchanged. The low bound is required instead, which keeps NaN out of the
// reported point.
TEST(EdgeStretch, ClampTreatsNanAsLow) {
    EXPECT_FLOAT_EQ(EdgeStretch::CLAMP(std::nanf(""), 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(EdgeStretch::CLAMP(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(EdgeStretch::CLAMP(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EdgeStretch::CLAMP(0.25f, 0.0f, 1.0f), 0.25f);
}
