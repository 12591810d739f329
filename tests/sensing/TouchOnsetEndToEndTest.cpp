// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// First-frame touch-down (touchOnsetFactor) end to end: the quality battery's
// tap jobs (30 taps of 100 ms at 60, 100 and 200 Hz over every phase of the
// frame clock) with the quality profile, the option on and off, at 1 and at
// 4 counts of noise.
//
// What no detector can beat: the simulated finger rises over 20 ms, a report
// reaches the host one frame period after its scan, and at 60 Hz the taps'
// phases include touch-downs 1.8 to 5.4 ms before a scan, where the finger
// stands at 9 to 27 % of its height (under the threshold, which sits near
// 27 % of a full finger). Those taps wait for the next frame: 1.8 + 2 x 16.7
// = 35.1 ms at best for the first, 38.1 ms for the last, whatever the merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryFields.h"
#include "QualityBattery.h"
#include "QualityFigures.h"

using namespace wren::sim;

namespace {

struct TapFigures {
    double latencyMs60 = 0.0;
    double latencyMs100 = 0.0;
    double latencyMs200 = 0.0;
    double phantomFrames = 0.0;
};

TapFigures runTaps(std::uint64_t seed, double noise, const std::vector<std::string>& sets) {
    QualityConditions conditions;
    conditions.seed = seed;
    conditions.sensor.noiseCounts = noise;
    std::string error;
    EXPECT_TRUE(resolveMemorySettings("quality", sets, &conditions.settings, &error)) << error;
    std::vector<BatteryJob> jobs;
    for (const BatteryJob& job : batteryJobs(conditions))
        if (job.group == "taps") jobs.push_back(job);
    EXPECT_EQ(jobs.size(), 3u);
    const std::vector<JobResult> results = runBattery(jobs, conditions.settings, 3, nullptr);
    for (const JobResult& r : results) EXPECT_TRUE(r.ok) << r.error;
    TapFigures f;
    for (const QualityRow& row : qualityRows(conditions, jobs, results)) {
        if (row.id == "touch-down-latency-60hz") f.latencyMs60 = row.measured;
        if (row.id == "touch-down-latency-100hz") f.latencyMs100 = row.measured;
        if (row.id == "touch-down-latency-200hz") f.latencyMs200 = row.measured;
        if (row.id == "phantoms") f.phantomFrames = row.measured;
    }
    return f;
}

}  // namespace

// Measured over seeds 1 to 4 (wren quality --profile quality --seed N):
// 38.1-40.6 / 25.8-28.2 / 16.4-17.0 ms with the option, 50.0-51.8 / 31.5-32.8
// / 18.8 ms without.
TEST(TouchOnsetEndToEnd, TapsShowOnTheFirstFrameAboveTheThreshold) {
    for (std::uint64_t seed : {1u, 3u}) {
        const TapFigures on = runTaps(seed, 1.0, {});
        const TapFigures off = runTaps(seed, 1.0, {"touchOnsetFactor=0"});
        EXPECT_LE(on.latencyMs60, 42.0) << "seed " << seed;
        EXPECT_GE(on.latencyMs60, 35.1) << "seed " << seed << ": below what the ramp allows";
        EXPECT_LE(on.latencyMs100, 30.0) << "seed " << seed;
        EXPECT_LE(on.latencyMs200, 18.0) << "seed " << seed;
        EXPECT_GE(off.latencyMs60, 46.0) << "seed " << seed;
        EXPECT_GE(off.latencyMs100, 30.5) << "seed " << seed;
        EXPECT_EQ(on.phantomFrames, 0.0) << "seed " << seed;
    }
}

// At 4 counts the threshold alone lets noise through (the chain's false
// touches); the gate stands above that noise and adds none.
TEST(TouchOnsetEndToEnd, NoFalseTouchAddedAtHighNoise) {
    const TapFigures on = runTaps(1, 4.0, {});
    const TapFigures off = runTaps(1, 4.0, {"touchOnsetFactor=0"});
    EXPECT_GT(off.phantomFrames, 0.0);
    EXPECT_EQ(on.phantomFrames, off.phantomFrames);
}
