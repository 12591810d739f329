// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Per-frame cost of the library, the slow poll alone and the cold start.
//
// The frame size in force is fixed when the library starts (see
// startLibrary), so the benchmarks of each frame size run in a child process
// of their own: without --wren-frame-size the program runs one child per size
// in turn, passing every other option on. See README.md for how to read the
// output.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchWorkload.h"
#include "ChainAccess.h"
#include "DspLib.h"
#include "DspSignalTap.h"
#include "Memory.h"
#include "dspOutData.h"

namespace {

using wren::bench::FrameCycle;

constexpr int kFrameSizes[] = {16, 40, 64, 128, 256};
constexpr const char* kFrameSizeFlag = "--wren-frame-size=";
constexpr const char* kColdChildFlag = "--wren-cold-start-child=";

int frameSizeInForce = 0;
std::string settingsDirectory;

// With tapOn every frame is also copied into a signal-tap record; profile
// names the settings group in force ("" for the defaults).
void processFrames(benchmark::State& state, int senseMode, int touches, bool tapOn,
                   const char* profile) {
    wren::bench::useProfile(profile);
    wren::bench::configure(senseMode);
    static DspTapFrame tap;
    DspSignalTap::attach(tapOn ? &tap : nullptr);
    const FrameCycle cycle(frameSizeInForce, touches);
    const int bufferSize = cycle.bufferSize();
    std::int64_t index = 0;
    std::int64_t touchSum = 0;
    for (auto _ : state) {
        const dspOutData out = wren::bench::runFrame(cycle.frame(index++), bufferSize);
        touchSum += out.touchCount;
        benchmark::DoNotOptimize(out);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Mean reported touches per frame: about 0.92 x touches (the cycle lifts
    // the fingers for 8% of its frames), less in single-touch mode with two.
    state.counters["touchCount"] =
        static_cast<double>(touchSum) / static_cast<double>(state.iterations());
    DspSignalTap::attach(nullptr);
}

// LocalPollSlow() alone, timed by hand; between two polls 150 frames of the
// two-touch cycle run untimed on a clock that stands still, so the library
// starts no poll of its own and every poll closes a realistic period.
void slowPoll(benchmark::State& state, int senseMode) {
    wren::bench::useProfile("");
    wren::bench::configure(senseMode);
    const FrameCycle cycle(frameSizeInForce, 2);
    DspLib* lib = DspLib::getInstance();
    static unsigned char buffer[256];
    const int bufferSize = cycle.bufferSize();
    std::int64_t index = 0;
    for (auto _ : state) {
        for (int i = 0; i < wren::bench::BenchClock::kFramesPerPoll; ++i) {
            std::memcpy(buffer, cycle.frame(index++), static_cast<std::size_t>(bufferSize));
            benchmark::DoNotOptimize(lib->process(buffer, bufferSize));
        }
        const auto start = std::chrono::steady_clock::now();
        chainOf(lib).LocalPollSlow();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["polls/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// DspLib::getInstance() in a fresh process (fork + exec of this program), as
// measured by the child around the call; with the settings file present (the
// usual start) or missing (the library writes it, with fsync).
void coldStart(benchmark::State& state, bool fileExists) {
    const std::string path = settingsDirectory + "/cold-start.ini";
    const std::string flag = std::string(kColdChildFlag) + path;
    for (auto _ : state) {
        if (!fileExists) std::remove(path.c_str());
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl("/proc/self/exe", "wren_bench", flag.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char text[64] = {};
        std::size_t used = 0;
        ssize_t got = 0;
        while (used < sizeof text - 1 &&
               (got = ::read(fds[0], text + used, sizeof text - 1 - used)) > 0) {
            used += static_cast<std::size_t>(got);
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const double ns = std::atof(text);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ns <= 0.0) {
            state.SkipWithError("cold-start child failed");
            break;
        }
        state.SetIterationTime(ns * 1e-9);
    }
}

int coldStartChild(const char* settingsPath) {
    Memory::setFilePath(settingsPath);
    const auto start = std::chrono::steady_clock::now();
    DspLib* lib = DspLib::getInstance();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(lib);
    std::printf("%.0f\n", std::chrono::duration<double, std::nano>(end - start).count());
    return 0;
}

// The fastest repetition: on a shared machine the least disturbed one.
double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void registerBenchmarks(int frameSize) {
    const std::string size = "/size:" + std::to_string(frameSize);
    for (int mode = 1; mode <= 2; ++mode) {
        for (int touches = 0; touches <= 2; ++touches) {
            const std::string name = "Process" + size + "/mode:" + std::to_string(mode) +
                                     "/touches:" + std::to_string(touches);
            benchmark::RegisterBenchmark(name.c_str(), processFrames, mode, touches, false, "")
                ->ComputeStatistics("min", fastest);
        }
    }
    // The same frames with --profile quality, beside the defaults in one run.
    for (int mode = 1; mode <= 2; ++mode) {
        for (int touches = 0; touches <= 2; ++touches) {
            const std::string name = "ProcessQuality" + size + "/mode:" + std::to_string(mode) +
                                     "/touches:" + std::to_string(touches);
            benchmark::RegisterBenchmark(name.c_str(), processFrames, mode, touches, false,
                                         "quality")
                ->ComputeStatistics("min", fastest);
        }
    }
    // The same frames with --profile robust (every option of the front end).
    for (int mode = 1; mode <= 2; ++mode) {
        for (int touches = 0; touches <= 2; ++touches) {
            const std::string name = "ProcessRobust" + size + "/mode:" + std::to_string(mode) +
                                     "/touches:" + std::to_string(touches);
            benchmark::RegisterBenchmark(name.c_str(), processFrames, mode, touches, false,
                                         "robust")
                ->ComputeStatistics("min", fastest);
        }
    }
    // The signal tap's copy, on the two-touch cycle.
    for (int mode = 1; mode <= 2; ++mode) {
        const std::string name =
            "ProcessWithTap" + size + "/mode:" + std::to_string(mode) + "/touches:2";
        benchmark::RegisterBenchmark(name.c_str(), processFrames, mode, 2, true, "")
            ->ComputeStatistics("min", fastest);
    }
    for (int mode = 1; mode <= 2; ++mode) {
        const std::string name = "SlowPoll" + size + "/mode:" + std::to_string(mode);
        benchmark::RegisterBenchmark(name.c_str(), slowPoll, mode)
            ->UseManualTime()
            ->Iterations(2000)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", fastest);
    }
    if (frameSize == 64) {
        benchmark::RegisterBenchmark("ColdStart/getInstance/settings:existing", coldStart, true)
            ->UseManualTime()
            ->Iterations(40)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ColdStart/getInstance/settings:missing", coldStart, false)
            ->UseManualTime()
            ->Iterations(40)
            ->Unit(benchmark::kMicrosecond);
    }
}

// Runs the benchmarks of one frame size in this process.
int runFrameSize(int frameSize, std::vector<char*> args) {
    // Medians over five repetitions unless the caller asks otherwise.
    bool repetitionsGiven = false;
    for (const char* arg : args) {
        if (std::strncmp(arg, "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
    }
    static std::string repetitions = "--benchmark_repetitions=5";
    static std::string aggregates = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions.data());
        args.push_back(aggregates.data());
    }
    // A JSON or CSV file per frame size: NAME becomes NAME.<size>.
    static std::string out;
    for (char*& arg : args) {
        if (std::strncmp(arg, "--benchmark_out=", 16) == 0) {
            out = std::string(arg) + "." + std::to_string(frameSize);
            arg = out.data();
        }
    }
    int argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(argc, args.data())) return 1;

    settingsDirectory = wren::bench::useTemporarySettings();
    if (!wren::bench::startLibrary(frameSize)) {
        std::fprintf(stderr, "frame size %d not taken by the library\n", frameSize);
        return 1;
    }
    frameSizeInForce = frameSize;
    registerBenchmarks(frameSize);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    int frameSize = 0;
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strncmp(*it, kColdChildFlag, std::strlen(kColdChildFlag)) == 0) {
            return coldStartChild(*it + std::strlen(kColdChildFlag));
        }
        if (std::strncmp(*it, kFrameSizeFlag, std::strlen(kFrameSizeFlag)) == 0) {
            frameSize = std::atoi(*it + std::strlen(kFrameSizeFlag));
            args.erase(it);
            break;
        }
    }
    if (frameSize != 0) return runFrameSize(frameSize, args);

    int failures = 0;
    for (const int size : kFrameSizes) {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        // exit, not _exit: the child removes its temporary settings at exit.
        if (pid == 0) std::exit(runFrameSize(size, args));
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
