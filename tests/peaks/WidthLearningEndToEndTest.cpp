// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The peak fit's width learning end to end, with the quality profile: the
// battery's estimator jobs (ten holds a tenth of a sample apart, from a fresh
// library) and its grid jobs (each row a fresh library whose first hold sits
// 0.5 mm from the left edge, on the line's first sample, and at 4 counts of
// noise, where noise peaks come before the first finger).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BatteryRows.h"

using namespace wren::sim;

namespace {

double rowOf(std::uint64_t seed, double pulseWidth, const char* group, const char* id) {
    QualityConditions conditions;
    conditions.seed = seed;
    conditions.sensor.fingerWidth = pulseWidth;
    return wren_test::measuredRow(wren_test::batteryRows(conditions, "quality", {}, {group}, 4),
                                  id);
}

class NarrowPulseEstimator : public ::testing::TestWithParam<std::uint64_t> {};
class FirstHoldsAtTheLineEnd
    : public ::testing::TestWithParam<std::tuple<double, double, std::uint64_t>> {};
class NoisePeaksBeforeTheFirstFinger
    : public ::testing::TestWithParam<std::tuple<double, std::uint64_t>> {};

}  // namespace

// FWHM 1.5 at 2 counts: the first hold sits halfway between two samples,
// where a lesson tells a fifth of the width. When lessons asking for more
// than 0.3 sigma were refused, seed 3 locked line A's width at 0.42 samples
// sigma for 0.64: 2.11 times the Cramer-Rao bound, 99.65 % within 4 sigma.
// Measured at seeds 1 to 6: 0.97 to 1.03 times the bound, 99.96 % or more.
TEST_P(NarrowPulseEstimator, StaysAtTheBoundWithItsTail) {
    const std::uint64_t seed = GetParam();
    EXPECT_LE(rowOf(seed, 1.5, "estimator", "estimator-jitter-2counts"), 1.10);
    EXPECT_GE(rowOf(seed, 1.5, "estimator", "estimator-tail"), 99.9);
}

INSTANTIATE_TEST_SUITE_P(Quality, NarrowPulseEstimator, ::testing::Range<std::uint64_t>(1, 7),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

// The worst stationary holds are the first of a fresh library at a line's
// end, while the width there is learned; a cut window teaches it by what it
// tells. Largest over seeds 1 to 6: 0.23 mm at FWHM 1.5 (0.43 when the peak
// on the line's first sample taught nothing), 0.31 mm at FWHM 2.5 (0.56).
// Where the end cuts the window the centre trades against the width, and
// while each lesson moved the width of the next fit the report walked over
// the whole hold: a still touch now keeps the width of its sixth frame.
// Largest over seeds 1 to 6 since: 0.13 / 0.16 / 0.19 mm at FWHM 1.5 / 2.2
// / 3 (0.23 / 0.31 / 0.27 before; the defaults' 0.11 / 0.14 / 0.18).
TEST_P(FirstHoldsAtTheLineEnd, KeepTheStationaryJitterLow) {
    const auto& [width, limitMm, seed] = GetParam();
    EXPECT_LE(rowOf(seed, width, "grid", "stationary-jitter"), limitMm);
}

INSTANTIATE_TEST_SUITE_P(Quality, FirstHoldsAtTheLineEnd,
                         ::testing::Combine(::testing::Values(1.5), ::testing::Values(0.3),
                                            ::testing::Range<std::uint64_t>(1, 7)),
                         [](const auto& info) {
                             return "fwhm15_seed" + std::to_string(std::get<2>(info.param));
                         });
// Each width with its limit (the largest measured with a margin), seeds 1 to 6.
std::vector<std::tuple<double, double, std::uint64_t>> stillWidthCases() {
    const std::pair<double, double> limits[] = {{1.5, 0.15}, {2.2, 0.18}, {3.0, 0.21}};
    std::vector<std::tuple<double, double, std::uint64_t>> cases;
    for (const auto& [width, limitMm] : limits)
        for (std::uint64_t seed = 1; seed <= 6; ++seed) cases.emplace_back(width, limitMm, seed);
    return cases;
}
INSTANTIATE_TEST_SUITE_P(StillWidth, FirstHoldsAtTheLineEnd, ::testing::ValuesIn(stillWidthCases()),
                         [](const auto& info) {
                             const long tenths = std::lround(std::get<0>(info.param) * 10);
                             return "fwhm" + std::to_string(tenths) + "_seed" +
                                    std::to_string(std::get<2>(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(Quality25, FirstHoldsAtTheLineEnd,
                         ::testing::Combine(::testing::Values(2.5), ::testing::Values(0.4),
                                            ::testing::Range<std::uint64_t>(1, 7)),
                         [](const auto& info) {
                             return "fwhm25_seed" + std::to_string(std::get<2>(info.param));
                         });

// At 4 counts of noise a fresh line sees noise peaks above the threshold
// before any finger; a five-sample window fits them 8-14 counts high with a
// residual of 0.6-1.7, so only their height against the line's own noise
// tells them from a finger. When they taught, line A's zone near x = 213 mm
// learned sigma 0.62 samples for a true 1.70 (FWHM 4), and the largest
// deviation there reached 1.06 mm at FWHM 2.5 and 1.16 mm at FWHM 3.5 (seed
// 6); measured 0.37 and 0.58 mm since.
TEST_P(NoisePeaksBeforeTheFirstFinger, TeachNoWidth) {
    const auto& [width, seed] = GetParam();
    EXPECT_LE(rowOf(seed, width, "grid-4counts", "deviation-4counts"), 0.8);
}

INSTANTIATE_TEST_SUITE_P(Quality, NoisePeaksBeforeTheFirstFinger,
                         ::testing::Values(std::make_tuple(2.5, std::uint64_t{6}),
                                           std::make_tuple(3.5, std::uint64_t{6})),
                         [](const auto& info) {
                             const double width = std::get<0>(info.param);
                             return "fwhm" + std::to_string(static_cast<int>(width * 10)) +
                                    "_seed" + std::to_string(std::get<1>(info.param));
                         });
