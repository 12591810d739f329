// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "QualityBattery.h"

namespace wren::sim {

// One line of the quality table: a requirement, its limit, what the battery
// measured, and whether that passes. docs/quality.md defines each figure.
struct QualityRow {
    std::string id;           // stable key: "accuracy-centre", "ghosts", ...
    std::string requirement;  // what a person reads
    std::string limitText;    // for example "<= 1.00 mm"
    double limit = 0.0;
    bool atMost = true;     // passes when measured <= limit (else >= limit)
    double measured = 0.0;  // NaN when nothing could be measured (a fail)
    std::string unit;       // "mm", "ms", "frames", "s"
    std::string measuredText;
    bool pass = false;
    std::string basis;              // what the figure rests on, for example "4520 reports"
    std::vector<std::string> jobs;  // the jobs behind it
    // The values the figure is taken from, where a chart of them helps: one
    // per tap for a latency, one per separation step (the share of frames
    // resolved) for the separation row. Same length as labels.
    std::vector<std::string> labels;
    std::vector<double> values;
    double valuesLimit = 0.0;  // what each value is held to, in valuesUnit
    bool valuesAtMost = true;
    std::string valuesUnit;
};

// The rows from the results of batteryJobs(conditions) (same order).
std::vector<QualityRow> qualityRows(const QualityConditions& conditions,
                                    const std::vector<BatteryJob>& jobs,
                                    const std::vector<JobResult>& results);

// Finger diameter assumed for edge-to-edge separations, mm.
constexpr double kFingerDiameterMm = 8.0;

}  // namespace wren::sim
