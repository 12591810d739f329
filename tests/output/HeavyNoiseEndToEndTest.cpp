// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The quality profile's smoothing in heavy noise and on slow drags, end to
// end: the battery's grid at 4 counts of noise and its drags, at the seeds
// and pulse widths where these rows failed. At FWHM 4 a finger 5 to 10 mm
// from an edge loses to noise peaks for a frame or two (the filter's cut
// rows hardly show it), the touch flickers off and comes back elsewhere;
// and a wide finger dragged at 20 mm/s was held by the baseline hold, whose
// release then left a step behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BatteryRows.h"

using namespace wren::sim;

namespace {

struct Case {
    std::uint64_t seed;
    double pulseWidth;  // samples at half height
};

class HeavyNoiseEndToEnd : public ::testing::TestWithParam<Case> {};

// Measured (wren quality --profile quality --seed S --pulse-width W) before:
// largest deviation at 4 counts 1.43 / 1.21 / 1.43 mm at FWHM 4 seeds 1 / 5 /
// 6 and 1.22 mm at FWHM 3 seed 6; travel jitter 1.06 mm at FWHM 4 seed 2.
// After: 0.61 / 0.48 / 0.90, 0.98 and 0.65 mm; jitter at 4 counts 0.19 to
// 0.33 mm in these cases. Since width lessons need a pulse 5.5 noise
// deviations high: 0.61 / 0.44 / 0.65 and 0.48 mm largest deviation. The
// largest over seeds 7 to 12 join them: FWHM 4 seeds 8, 10 and 12 (0.72,
// 0.71 and 0.74 mm), FWHM 1.5 seed 9 (0.62 mm). The largest deviation is
// held to 0.9 mm, a tenth under its target.
TEST_P(HeavyNoiseEndToEnd, ReportsStayWithinTheSmoothingTargets) {
    const Case c = GetParam();
    QualityConditions conditions;
    conditions.seed = c.seed;
    conditions.sensor.fingerWidth = c.pulseWidth;
    const std::vector<QualityRow> rows =
        wren_test::batteryRows(conditions, "quality", {}, {"grid-4counts", "drag"}, 4);
    EXPECT_LE(wren_test::measuredRow(rows, "deviation-4counts"), 0.9);
    EXPECT_LE(wren_test::measuredRow(rows, "jitter-4counts"), 0.4);
    EXPECT_LE(wren_test::measuredRow(rows, "travel-jitter"), 0.8);
}

INSTANTIATE_TEST_SUITE_P(Quality, HeavyNoiseEndToEnd,
                         ::testing::Values(Case{1, 4.0}, Case{2, 4.0}, Case{5, 4.0}, Case{6, 4.0},
                                           Case{6, 3.0}, Case{8, 4.0}, Case{10, 4.0}, Case{12, 4.0},
                                           Case{9, 1.5}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "seed" + std::to_string(info.param.seed) + "_width" +
                                    std::to_string(static_cast<int>(info.param.pulseWidth * 10));
                         });

}  // namespace
