// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Calibration target areas: strict float bounds, the press-only save, the
// 400-sample cap and locking.
#include <gtest/gtest.h>

#include <cmath>

#include "DspCalibrateArea.h"
#include "PointerAB.h"

namespace {

PointerAB pointer(int state, float a, float b) {
    PointerAB p;
    p.init(state, a, b);
    return p;
}

// Steps to the adjacent float towards 2, which is the next one up for values below 2, so a test
// can probe one representable value past a bound.
float above(float v) {
    return std::nextafter(v, 2.0f);
}
float below(float v) {
    return std::nextafter(v, -2.0f);
}

DspCalibrateArea centreArea() {
    DspCalibrateArea area;
    area.Config(0.5, 0.5, 0.1f, 0.1f);  // the float 0.1 widened
    return area;
}

}  // namespace

// With no samples both averages read exactly 0 rather than the NaN of a 0/0 division. The final
// save shows that a new area accepts samples before Config() is called.
TEST(DspCalibrateAreaTest, FreshAreaIsEmptyUnlockedAndContainsNothing) {
    DspCalibrateArea area;
    EXPECT_EQ(area.GetSaveCount(), 0);
    EXPECT_EQ(area.GetAveSA(), 0.0f);
    EXPECT_EQ(area.GetAveSB(), 0.0f);
    EXPECT_FALSE(area.IsInside(0.0f, 0.0f));
    area.Save(0.3f, 0.4f);
    EXPECT_EQ(area.GetSaveCount(), 1);
}

struct BoundCase {
    float a, b;
    bool inside;
};

class CentreBoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(CentreBoundsTest, BoundsAreFloatAndExclusive) {
    const BoundCase c = GetParam();
    const DspCalibrateArea area = centreArea();
    EXPECT_EQ(area.IsInside(c.a, c.b), c.inside) << c.a << ", " << c.b;
    // State 0 is not a press, yet the result must match the plain coordinates: IsInside() ignores
    // the pointer's state, and only SaveIfInside() looks at it.
    EXPECT_EQ(area.IsInside(pointer(0, c.a, c.b)), c.inside);
}

// The bounds are the floats 0.40000001 and 0.60000002.
INSTANTIATE_TEST_SUITE_P(
    Edges, CentreBoundsTest,
    ::testing::Values(BoundCase{0.4f, 0.5f, false}, BoundCase{above(0.4f), 0.5f, true},
                      BoundCase{0.6f, 0.5f, false}, BoundCase{below(0.6f), 0.5f, true},
                      BoundCase{0.5f, 0.4f, false}, BoundCase{0.5f, above(0.4f), true},
                      BoundCase{0.5f, 0.6f, false}, BoundCase{0.5f, below(0.6f), true},
                      BoundCase{0.5f, 0.5f, true}, BoundCase{0.3f, 0.5f, false},
                      BoundCase{0.5f, 0.7f, false}));

TEST(DspCalibrateAreaTest, BoundsAreComputedInDoubleBeforeRounding) {
    // 0.3 - 0.1 in double rounds to the float 0.2 (0.200000003); done in float
    // it would give the next float up.
    DspCalibrateArea area;
    area.Config(0.3, 0.3, 0.1, 0.1);
    // 0.2f is the lower bound itself, so it is outside. The next float up must be inside, which
    // fails if the bound lands one float higher.
    EXPECT_FALSE(area.IsInside(0.2f, 0.3f));
    EXPECT_TRUE(area.IsInside(above(0.2f), 0.3f));
    EXPECT_TRUE(area.IsInside(0.3f, above(0.2f)));
}

TEST(DspCalibrateAreaTest, SaveIfInsideTakesOnlyPressesInside) {
    DspCalibrateArea area = centreArea();
    // States 0 and 1 are refused even at the exact centre, while states 2 and 3 count as presses.
    // The state 2 pointer at A = 0.3 is refused for its position alone.
    area.SaveIfInside(pointer(0, 0.5f, 0.5f));
    area.SaveIfInside(pointer(1, 0.5f, 0.5f));
    EXPECT_EQ(area.GetSaveCount(), 0);
    area.SaveIfInside(pointer(2, 0.3f, 0.5f));
    EXPECT_EQ(area.GetSaveCount(), 0);
    area.SaveIfInside(pointer(2, 0.45f, 0.55f));
    area.SaveIfInside(pointer(3, 0.55f, 0.45f));
    EXPECT_EQ(area.GetSaveCount(), 2);
    EXPECT_EQ(area.GetAveSA(), (0.45f + 0.55f) / 2.0f);
    EXPECT_EQ(area.GetAveSB(), (0.55f + 0.45f) / 2.0f);
}

TEST(DspCalibrateAreaTest, CapKeepsTheFirst400Samples) {
    DspCalibrateArea area;
    float sumA = 0.0f;
    float sumB = 0.0f;
    for (int i = 0; i < 450; ++i) {
        // A cycles through 37 values and B falls steadily, so a sample taken after the cap would
        // shift the averages. The expected sums add in float in the same order as the saves, which
        // lets the comparison be exact.
        const float a = 0.1f + 0.001f * static_cast<float>(i % 37);
        const float b = 0.9f - 0.002f * static_cast<float>(i);
        if (i < DspCalibrateArea::MAXSAMPLES) {
            sumA += a;
            sumB += b;
        }
        area.Save(a, b);
    }
    EXPECT_EQ(area.GetSaveCount(), 400);
    EXPECT_EQ(area.GetAveSA(), sumA / 400.0f);
    EXPECT_EQ(area.GetAveSB(), sumB / 400.0f);
    area.SaveClear();
    EXPECT_EQ(area.GetSaveCount(), 0);
    // Clearing makes room again after the cap. Save() takes this state 0 pointer because, unlike
    // SaveIfInside(), it does not check for a press.
    area.Save(pointer(0, 0.2f, 0.7f));
    EXPECT_EQ(area.GetSaveCount(), 1);
    EXPECT_EQ(area.GetAveSA(), 0.2f);
    EXPECT_EQ(area.GetAveSB(), 0.7f);
}

TEST(DspCalibrateAreaTest, LockFreezesWithoutClearing) {
    DspCalibrateArea area = centreArea();
    area.Save(0.42f, 0.44f);
    area.Save(0.46f, 0.48f);
    const float aveA = area.GetAveSA();
    const float aveB = area.GetAveSB();
    area.Lock(true);
    // A locked area reports a count of 0 but keeps its averages, so a zero count does not mean
    // that the samples are gone.
    EXPECT_EQ(area.GetSaveCount(), 0);
    area.Save(0.9f, 0.9f);
    area.SaveIfInside(pointer(2, 0.5f, 0.5f));
    area.SaveClear();
    EXPECT_EQ(area.GetSaveCount(), 0);
    EXPECT_EQ(area.GetAveSA(), aveA);
    EXPECT_EQ(area.GetAveSB(), aveB);

    area.Lock(false);
    // The two samples reappear, and neither the saves nor the clear made under the lock left a
    // trace.
    EXPECT_EQ(area.GetSaveCount(), 2);
    EXPECT_EQ(area.GetAveSA(), aveA);
    area.SaveClear();
    EXPECT_EQ(area.GetSaveCount(), 0);
    EXPECT_EQ(area.GetAveSA(), 0.0f);
    EXPECT_EQ(area.GetAveSB(), 0.0f);
}
