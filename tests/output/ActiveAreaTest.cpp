// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The active area as both output ends apply it, on a box whose extents
// differ per axis, so that an x bound used for y (or the reverse) shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Memory.h"
#include "Smooth.h"
#include "SmoothMT.h"

namespace {

// The box: x from 0.1 to 0.6, y from 0.3 to 0.95.
constexpr float kLeft = 0.1f, kRight = 0.6f, kTop = 0.3f, kBottom = 0.95f;

// One output end's area functions after a slow poll.
struct AreaEnd {
    // Judges the point as given. In mode 2 the tests pass it the screen position, before mapping.
    std::function<bool(float, float)> isExcluded;
    // Rewrites both arguments in place, so callers pass copies when they still need the original
    // point.
    std::function<void(float&, float&)> map;
    // Keeps the smoother alive without naming its type, so Smooth and SmoothMT fit the same
    // struct. The two lambdas each hold a share as well.
    std::shared_ptr<void> owner;
};

// The name becomes the test's suffix. make is a factory rather than a ready object, because the
// smoother has to be built after the test has stored its settings.
struct EndCase {
    const char* name;
    std::function<AreaEnd()> make;
};

AreaEnd singleTouchEnd() {
    auto smooth = std::make_shared<Smooth>();
    // Polled before the functions are handed out, so the end has seen the box that withMode
    // stored.
    smooth->PollSlow();
    return {[smooth](float x, float y) { return smooth->isExcluded(x, y); },
            [smooth](float& x, float& y) { smooth->mapIncludeMode(x, y); }, smooth};
}

AreaEnd dualTouchEnd() {
    auto smooth = std::make_shared<SmoothMT>();
    smooth->PollSlow();
    return {[smooth](float x, float y) { return smooth->isExcluded(x, y); },
            [smooth](float& x, float& y) { smooth->mapIncludeMode(x, y); }, smooth};
}

// Each test below runs once per output end, so both ends are held to the same figures.
class ActiveAreaEnds : public ::testing::TestWithParam<EndCase> {
  protected:
    AreaEnd withMode(int mode) {
        // Memory is shared by all tests, so the mode and all four sides are written every time,
        // and before make(), whose poll comes next.
        Memory* memory = Memory::getInstance();
        memory->areaMode = mode;
        memory->areaLeft = kLeft;
        memory->areaRight = kRight;
        memory->areaTop = kTop;
        memory->areaBottom = kBottom;
        return GetParam().make();
    }
};

TEST_P(ActiveAreaEnds, ModeZeroExcludesBeyondEachSideAndKeepsTheCorners) {
    const AreaEnd end = withMode(0);
    struct Point {
        float x, y;
        bool excluded;
        const char* where;
    };
    // Outside points lie 0.01 beyond a side or in a range where swapped bounds would show: y = 0.9
    // is past right (0.6) but within bottom (0.95), so it must pass. The corners use the very
    // constants stored as bounds, which makes the bounds inclusive.
    const Point points[] = {
        {0.09f, 0.5f, true, "left of the box"},
        {0.61f, 0.5f, true, "right of the box (inside the y extent)"},
        {0.35f, 0.29f, true, "above the box"},
        {0.35f, 0.96f, true, "below the box"},
        {0.7f, 0.8f, true, "x beyond right, y below right's value"},
        {0.35f, 0.2f, true, "y above top, but above left's value"},
        {kLeft, kTop, false, "top-left corner"},
        {kRight, kTop, false, "top-right corner"},
        {kLeft, kBottom, false, "bottom-left corner"},
        {kRight, kBottom, false, "bottom-right corner"},
        {0.35f, 0.9f, false, "y beyond right's value, inside the box"},
    };
    for (const Point& p : points) {
        EXPECT_EQ(end.isExcluded(p.x, p.y), p.excluded) << p.where;
        float x = p.x, y = p.y;
        end.map(x, y);
        // Compared exactly, not within a tolerance: mode 0 must leave the values untouched, not
        // recompute them.
        EXPECT_EQ(x, p.x) << "mode 0 maps nothing: " << p.where;
        EXPECT_EQ(y, p.y) << "mode 0 maps nothing: " << p.where;
    }
}

TEST_P(ActiveAreaEnds, ModeTwoMapsTheScreenCornersOntoTheBoxCorners) {
    const AreaEnd end = withMode(2);
    struct Mapping {
        float x, y, mappedX, mappedY;
    };
    // Each axis is scaled by the box's extent and shifted by its near side: x = 0.1 + 0.5 * 0.2 =
    // 0.2 and y = 0.3 + 0.65 * 0.8 = 0.82 for the last point.
    const Mapping mappings[] = {
        {0.0f, 0.0f, kLeft, kTop},     {1.0f, 0.0f, kRight, kTop},  {0.0f, 1.0f, kLeft, kBottom},
        {1.0f, 1.0f, kRight, kBottom}, {0.5f, 0.5f, 0.35f, 0.625f}, {0.2f, 0.8f, 0.2f, 0.82f},
    };
    for (const Mapping& m : mappings) {
        EXPECT_FALSE(end.isExcluded(m.x, m.y)) << m.x << ", " << m.y;
        float x = m.x, y = m.y;
        end.map(x, y);
        // Scaling may round in the last bits, so this comparison allows a few units in the last
        // place.
        EXPECT_FLOAT_EQ(x, m.mappedX) << m.x << ", " << m.y;
        EXPECT_FLOAT_EQ(y, m.mappedY) << m.x << ", " << m.y;
    }
    // Mode 2 excludes only what lies off the screen, on every side.
    for (const auto& [x, y] : {std::pair{-0.01f, 0.5f}, std::pair{1.01f, 0.5f},
                               std::pair{0.5f, -0.01f}, std::pair{0.5f, 1.01f}})
        EXPECT_TRUE(end.isExcluded(x, y)) << x << ", " << y;
    EXPECT_FALSE(end.isExcluded(0.05f, 0.2f));  // outside the box, on the screen
}

// The generator replaces the default index with the case name; GoogleTest accepts only letters,
// digits and underscores there, and names must be unique.
INSTANTIATE_TEST_SUITE_P(OutputEnds, ActiveAreaEnds,
                         ::testing::Values(EndCase{"single_touch", singleTouchEnd},
                                           EndCase{"dual_touch", dualTouchEnd}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
