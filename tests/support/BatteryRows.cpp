// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BatteryRows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "MemoryFields.h"

namespace wren_test {

using namespace wren::sim;

// Runs the battery jobs of the chosen groups and turns their results into quality rows, from which
// measuredRow picks one figure by id.
std::vector<QualityRow> batteryRows(const QualityConditions& conditions, const std::string& profile,
                                    const std::vector<std::string>& sets,
                                    const std::vector<std::string>& groups, int workers) {
    std::vector<MemorySetting> settings;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function with
    // a result.
    EXPECT_TRUE(resolveMemorySettings(profile, sets, &settings, &error)) << error;
    std::vector<BatteryJob> jobs;
    for (const BatteryJob& job : batteryJobs(conditions))
        if (std::find(groups.begin(), groups.end(), job.group) != groups.end()) jobs.push_back(job);
    const std::vector<JobResult> results = runBattery(jobs, settings, workers, nullptr);
    for (const JobResult& r : results) EXPECT_TRUE(r.ok) << r.error;
    return qualityRows(conditions, jobs, results);
}

// The first row with the id wins. ADD_FAILURE does not leave the function, so the 0.0 lets the
// calling test carry on.
double measuredRow(const std::vector<QualityRow>& rows, const std::string& id) {
    for (const QualityRow& row : rows)
        if (row.id == id) return row.measured;
    ADD_FAILURE() << "no row " << id;
    return 0.0;
}

}  // namespace wren_test
