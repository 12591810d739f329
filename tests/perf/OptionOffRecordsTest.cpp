// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Every option of the profiles is off at its default, and so is it at the
// other values its contract names as off (a mode's unknown values, a
// negative or NaN amount a host may write into the store); the knobs that
// only tune an option (the one-euro filter's three, the fit's fixed width)
// change nothing while that option is off. Each case runs the quality
// battery's jobs with those values and must give the defaults' records,
// every field of every frame of every job.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MemoryFields.h"
#include "QualityBattery.h"
#include "RecordDigest.h"

using namespace wren::sim;

namespace {

struct OffCase {
    const char* name;
    // Field name and value, written as a host would write the store (a
    // value outside the --set range included).
    std::vector<std::pair<const char*, double>> values;
};

// One digest per job, in the battery's order.
std::vector<std::uint64_t> jobDigests(const std::vector<BatteryJob>& jobs,
                                      const std::vector<MemorySetting>& settings) {
    const std::vector<JobResult> results = runBattery(jobs, settings, 4, nullptr);
    std::vector<std::uint64_t> digests;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_TRUE(results[i].ok) << jobs[i].name << ": " << results[i].error;
        EXPECT_FALSE(results[i].frames.empty()) << jobs[i].name;
        wren_test::Digest digest;
        for (const JobFrame& frame : results[i].frames) digest.add(frame.out);
        digests.push_back(digest.value());
    }
    return digests;
}

class OptionOff : public ::testing::TestWithParam<OffCase> {};

TEST_P(OptionOff, GivesTheDefaultsRecords) {
    std::vector<MemorySetting> settings;
    for (const auto& [name, value] : GetParam().values) {
        const MemoryField* field = findMemoryField(name);
        ASSERT_NE(field, nullptr) << name;
        settings.push_back(MemorySetting{field, value});
    }
    const std::vector<BatteryJob> jobs = batteryJobs(QualityConditions{});
    const std::vector<std::uint64_t> defaults = jobDigests(jobs, {});
    const std::vector<std::uint64_t> off = jobDigests(jobs, settings);
    ASSERT_EQ(defaults.size(), jobs.size());
    ASSERT_EQ(off.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        EXPECT_EQ(off[i], defaults[i]) << "records differ in job " << jobs[i].name;
}

const double kNaN = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Options, OptionOff,
    ::testing::Values(
        OffCase{"peakFitUnknownModes", {{"peakFit", 2}, {"peakFitWidth", 0}}},
        OffCase{"peakFitNegative", {{"peakFit", -1}}},
        OffCase{"peakFitWidthWithTheFitOff", {{"peakFitWidth", 3}}},
        OffCase{"smoothFilterUnknownMode", {{"smoothFilter", 2}}},
        OffCase{"smoothFilterNegative", {{"smoothFilter", -1}}},
        OffCase{"oneEuroKnobsWithTheFilterOff",
                {{"oneEuroMinCutoff", 1}, {"oneEuroBeta", 45}, {"oneEuroDerivativeCutoff", 2}}},
        OffCase{"glitchHoldNegative", {{"glitchHoldCounts", -10}}},
        OffCase{"baselineHoldNegative", {{"touchBaselineHoldS", -5}}},
        OffCase{"baselineHoldNaN", {{"touchBaselineHoldS", kNaN}}},
        OffCase{"wideObjectsNegative", {{"wideObjectSamples", -3}}},
        OffCase{"touchOnsetNegative", {{"touchOnsetFactor", -1}}},
        OffCase{"touchOnsetNaN", {{"touchOnsetFactor", kNaN}}},
        OffCase{"trackedPeakShareNegative", {{"trackedPeakShare", -0.5}}},
        OffCase{"trackedPeakShareNaN", {{"trackedPeakShare", kNaN}}}),
    [](const ::testing::TestParamInfo<OffCase>& info) { return std::string(info.param.name); });

}  // namespace
