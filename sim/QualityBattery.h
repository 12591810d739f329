// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wren/dspOutData.h>
#include "BatteryScenarios.h"
#include "Capture.h"
#include "MemoryFields.h"
#include "Simulator.h"

namespace wren::sim {

// The fixed conditions of a battery run; the defaults are the documented
// battery.
struct QualityConditions {
    ScreenSize screen;       // 223 x 126 mm
    std::uint64_t seed = 1;  // job k runs with seed * 1000 + k
    // The sensor of every job (its defaults: 100 Hz, noise 1 count, fingers
    // 40 counts and 3 samples wide, no effects); the tap jobs run at 60, 100
    // and 200 Hz whatever rateHz says, and each job has its own seed.
    SimulatorOptions sensor;
    std::vector<MemorySetting> settings;  // applied to the library in every job
};

// One run of the library over one scenario, in a process of its own.
struct BatteryJob {
    std::string name;        // unique, for the tables and plots
    std::string group;       // what it measures: grid, drag, edge-line, separation, taps, ...
    double parameter = 0.0;  // speed in mm/s for drags and edge lines, else 0
    Scenario scenario;
    SimulatorOptions options;
    // Record each line's primary peak (through the library's signal tap) in
    // JobFrame::linePeak.
    bool tapLines = false;
};

// What one job gave: per frame its time, the truth and the library's output.
struct JobFrame {
    std::int64_t timestampUs = 0;
    std::vector<FingerTruth> truth;
    dspOutData out;
    // Jobs with tapLines: the primary peak of line A and of line B, in
    // samples from the line's first sample (the peak finder's position, as
    // refined), -1 when the line has no peak that the merge takes as a touch
    // (or the frame was refused). Else -1.
    float linePeak[2] = {-1.0f, -1.0f};
};

struct JobResult {
    bool ok = false;
    std::string error;
    int senseMode = 1;
    double rateHz = 100.0;
    std::vector<JobFrame> frames;
};

// The battery's jobs for these conditions, in a fixed order.
std::vector<BatteryJob> batteryJobs(const QualityConditions& conditions);

// Runs one job in this process. The library's singletons allow this once per
// process: runBattery calls it in a child process per job.
JobResult runJob(const BatteryJob& job, const std::vector<MemorySetting>& settings,
                 const std::string& settingsPath);

// Runs every job, up to `workers` at a time, each in a forked child that hands
// its result back through a file in a scratch directory. progress, when set,
// is called in this process after each job with (done, total). Results are in
// the order of jobs; a failed job has ok false and a message.
std::vector<JobResult> runBattery(const std::vector<BatteryJob>& jobs,
                                  const std::vector<MemorySetting>& settings, int workers,
                                  const std::function<void(int, int)>& progress);

// The result file format of a child (binary, native byte order: it never
// leaves the machine).
bool writeJobResult(const std::string& path, const JobResult& result);
bool readJobResult(const std::string& path, JobResult* result);

}  // namespace wren::sim
