// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <string>

#include "SensorLayout.h"

using wren::sim::SensorLayout;

// A row gives a layout's text, one screen point and the sensor coordinates it must map to. The
// same row also drives the inverse map and the round trip through describe().
struct LayoutCase {
    const char* text;
    double x, y;  // a screen point
    double a, b;  // its sensor coordinates
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.text;
}

class SensorLayoutMaps : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SensorLayoutMaps, ForwardInverseAndName) {
    const LayoutCase& c = GetParam();
    SensorLayout layout;
    std::string error;
    ASSERT_TRUE(SensorLayout::parse(c.text, &layout, &error)) << error;
    double a = 0, b = 0, x = 0, y = 0;
    layout.toSensor(c.x, c.y, &a, &b);
    EXPECT_NEAR(a, c.a, 1e-12);
    EXPECT_NEAR(b, c.b, 1e-12);
    // The inverse gets the computed a and b, not the row's, so it is tested as the undoing of
    // toSensor.
    layout.toScreen(a, b, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
    SensorLayout again;
    // The comparison is between two descriptions, not with the row's text, because an affine map
    // may be described by a name.
    ASSERT_TRUE(SensorLayout::parse(layout.describe(), &again, nullptr));
    EXPECT_EQ(again.describe(), layout.describe());
}

// The six affine numbers are two rows, a = c0*x + c1*y + c2 and b = c3*x + c4*y + c5. The last row
// gives a = 1 - 0.1 = 0.9 and b = 0.25.
INSTANTIATE_TEST_SUITE_P(
    Table, SensorLayoutMaps,
    ::testing::Values(LayoutCase{"identity", 0.2, 0.7, 0.2, 0.7},
                      LayoutCase{"swapped", 0.2, 0.7, 0.7, 0.2},
                      LayoutCase{"mirror-x", 0.2, 0.7, 0.8, 0.7},
                      LayoutCase{"mirror-y", 0.2, 0.7, 0.2, 0.3},
                      LayoutCase{"rotated", 0.2, 0.7, 0.8, 0.3},
                      LayoutCase{"affine:0.8,0.1,0.05,-0.1,0.8,0.15", 0.5, 0.5, 0.5, 0.5},
                      LayoutCase{"affine:0,-1,1,1,0,0", 0.25, 0.1, 0.9, 0.25}));

TEST(SensorLayout, NamedMapsDescribeThemselvesByName) {
    SensorLayout layout;
    // Here a = y and b = x, which is the swapped map.
    ASSERT_TRUE(SensorLayout::parse("affine:0,1,0,1,0,0", &layout, nullptr));
    EXPECT_EQ(layout.describe(), "swapped");
    ASSERT_TRUE(SensorLayout::parse("affine:0.5,0,0.25,0,1,0", &layout, nullptr));
    EXPECT_EQ(layout.describe(), "affine:0.5,0,0.25,0,1,0");
}

TEST(SensorLayout, RejectsWhatCannotBeAScreen) {
    // The eighth text has the right form but no inverse: 1*4 - 2*2 = 0.
    const char* bad[] = {"",
                         "sideways",
                         "affine:",
                         "affine:1,0,0,0,1",
                         "affine:1,0,0,0,1,0,7",
                         "affine:1,0,0,0,x,0",
                         "affine:1,0,0,0,1,inf",
                         "affine:1,2,0,2,4,0",
                         "affine:0,0,0,0,0,0"};
    for (const char* text : bad) {
        SensorLayout layout;
        std::string error;
        EXPECT_FALSE(SensorLayout::parse(text, &layout, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}
