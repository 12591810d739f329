// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The robust and quality profiles' stages keep lean forms too (quiet-frame
// fast paths, fused passes, partial sorts). Every field of every output
// record of the quality battery's jobs, run with each profile, goes into a
// digest, which must equal the recorded one: a change made for speed must
// leave what the profiles compute as it was.
//
// Unlike the default chain's digests (HotPathIdentityTest), these change when
// a profile's behaviour is changed on purpose: the failure prints this run's
// entry, which then replaces its line of kRecorded in the same commit as that
// change (with the digests per group of jobs, to compare with a run of the
// code before and see where the records differ).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MemoryFields.h"
#include "QualityBattery.h"
#include "RecordDigest.h"

using namespace wren::sim;

namespace {

using wren_test::bits;
using wren_test::Digest;

// Key: profile, seed, pulse width and noise (x 10).
const std::map<std::string, std::uint64_t> kRecorded = {
    {"quality_seed1_width30_noise10", 0xef5e8dc0b35ffe85ull},
    {"quality_seed2_width30_noise10", 0xb83b5c5605905416ull},
    {"quality_seed3_width15_noise20", 0x32f67381430b6f9bull},
    {"quality_seed4_width40_noise20", 0xda832736f3da487full},
    {"robust_seed1_width30_noise10", 0x2b71cc2d2933a12dull},
    {"robust_seed2_width30_noise10", 0x5562f03764f01c03ull},
    {"robust_seed3_width15_noise20", 0x308165f2fdf0bf6aull},
    {"robust_seed4_width40_noise20", 0x562a8c9b34291a7aull},
};

struct ProfileRun {
    const char* profile;
    std::uint64_t seed;
    double pulseWidthSamples = 3.0;  // FWHM of a finger's rise
    double noiseCounts = 1.0;
};

std::string runName(const ProfileRun& run) {
    std::ostringstream name;
    name << run.profile << "_seed" << run.seed << "_width" << run.pulseWidthSamples * 10 << "_noise"
         << run.noiseCounts * 10;
    return name.str();
}

class ProfileDigest : public ::testing::TestWithParam<ProfileRun> {};

TEST_P(ProfileDigest, BatteryRecordsMatchTheRecordedDigests) {
    const ProfileRun run = GetParam();
    QualityConditions conditions;
    conditions.seed = run.seed;
    conditions.sensor.fingerWidth = run.pulseWidthSamples;
    conditions.sensor.noiseCounts = run.noiseCounts;
    std::vector<MemorySetting> settings;
    std::string error;
    ASSERT_TRUE(resolveMemorySettings(run.profile, {}, &settings, &error)) << error;
    const std::vector<BatteryJob> jobs = batteryJobs(conditions);
    const std::vector<JobResult> results = runBattery(jobs, settings, 4, nullptr);
    ASSERT_EQ(results.size(), jobs.size());

    // One digest of the whole run, and one per group of jobs to tell where a
    // difference lies (compared with the same table from the code before).
    Digest whole;
    std::map<std::string, Digest> groups;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        ASSERT_TRUE(results[i].ok) << results[i].error;
        ASSERT_FALSE(results[i].frames.empty()) << jobs[i].name;
        Digest& group = groups[jobs[i].group];
        for (const JobFrame& frame : results[i].frames) {
            whole.add(frame.out);
            group.add(frame.out);
        }
    }
    const std::string key = runName(run);
    const auto recorded = kRecorded.find(key);
    std::ostringstream table;
    table << std::hex;
    for (const auto& [name, digest] : groups)
        table << "  " << name << " 0x" << digest.value() << "\n";
    EXPECT_TRUE(recorded != kRecorded.end() && recorded->second == whole.value())
        << "the records differ from the recorded ones; this run:\n    {\"" << key << "\", 0x"
        << std::hex << whole.value() << "ull},\nby group:\n"
        << table.str();
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileDigest,
    ::testing::Values(ProfileRun{"robust", 1}, ProfileRun{"robust", 2},
                      ProfileRun{"robust", 3, 1.5, 2.0}, ProfileRun{"robust", 4, 4.0, 2.0},
                      ProfileRun{"quality", 1}, ProfileRun{"quality", 2},
                      ProfileRun{"quality", 3, 1.5, 2.0}, ProfileRun{"quality", 4, 4.0, 2.0}),
    [](const ::testing::TestParamInfo<ProfileRun>& info) { return runName(info.param); });

}  // namespace
