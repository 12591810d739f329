// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Run time of the quality battery (wren quality at the defaults): the whole
// battery with one process per core, as the command runs it, and with one
// process at a time, which is its cost in CPU time.
#include <benchmark/benchmark.h>

#include <thread>

#include "QualityBattery.h"

namespace {

void runOnce(benchmark::State& state, int workers) {
    const wren::sim::QualityConditions conditions;
    const std::vector<wren::sim::BatteryJob> jobs = wren::sim::batteryJobs(conditions);
    long frames = 0;
    for (auto _ : state) {
        const std::vector<wren::sim::JobResult> results =
            wren::sim::runBattery(jobs, {}, workers, nullptr);
        for (const wren::sim::JobResult& r : results) {
            if (!r.ok) state.SkipWithError(r.error.c_str());
            frames += static_cast<long>(r.frames.size());
        }
    }
    state.counters["jobs"] = static_cast<double>(jobs.size());
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_BatteryOnEveryCore(benchmark::State& state) {
    runOnce(state, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
}

void BM_BatteryOneProcessAtATime(benchmark::State& state) {
    runOnce(state, 1);
}

BENCHMARK(BM_BatteryOnEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BatteryOneProcessAtATime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
