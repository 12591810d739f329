// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "QualityBattery.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

#include <wren/DspSignalTap.h>

#include "ReplayRunner.h"
#include "ScenarioLibrary.h"
#include "ScratchDir.h"

namespace wren::sim {

namespace {

// Builds a list of simulated sensor sessions, replays each one through the library and collects
// what it reports beside the ground truth. batteryJobs makes the list, runBattery forks one child
// process per job up to the worker limit, and runJob does the work inside the child. A child hands
// its result back as a binary file in a shared scratch directory, which the parent reads once the
// child has exited with 0. Results stand at the index of their job, whatever order the children
// finish in.
BatteryJob& addJob(std::vector<BatteryJob>& jobs, const QualityConditions& c, const char* group,
                   Scenario scenario, double rateHz = 0.0, double parameter = 0.0) {
    BatteryJob job;
    job.parameter = parameter;
    job.name = scenario.name;
    job.group = group;
    job.scenario = std::move(scenario);
    job.options = c.sensor;
    // A rate of 0 keeps the one in c.sensor.
    if (rateHz > 0.0) job.options.rateHz = rateHz;
    // Derived from the job's place in the list: with c.seed 7 the fourth job gets 7003. A job
    // inserted in the middle therefore changes the seeds of all jobs after it, and with them their
    // simulated readings.
    job.options.seed = c.seed * 1000 + jobs.size();
    jobs.push_back(std::move(job));
    // The reference points into the vector and holds only until the next addJob, which may move
    // the elements; callers adjust the options right away.
    return jobs.back();
}

Scenario renamed(Scenario s, const std::string& name) {
    s.name = name;
    return s;
}

// The 4-count holds leave out this band along the top and bottom edges, mm.
constexpr double kNoisyEdgeBandMm = 3.5;

// %g drops trailing zeros, so names read taps-60hz and glitch-hold-A-2.5s.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<BatteryJob> batteryJobs(const QualityConditions& c) {
    using battery::Axis;
    std::vector<BatteryJob> jobs;
    const int rows = static_cast<int>(battery::gridPositionsMm(c.screen.heightMm).size());
    for (int r = 0; r < rows; ++r) addJob(jobs, c, "grid", battery::edgeGrid(c.screen, r, 1));
    for (Axis axis : {Axis::X, Axis::Y, Axis::Diagonal})
        for (double speed : {20.0, 50.0, 100.0, 200.0})
            addJob(jobs, c, "drag", battery::drag(c.screen, axis, speed), 0.0, speed);
    for (int edge = 0; edge < 4; ++edge)
        for (double d : {2.0, 5.0})
            addJob(jobs, c, "edge-line", battery::edgeLine(c.screen, edge, d, 50.0), 0.0, 50.0);
    for (Axis axis : {Axis::X, Axis::Y, Axis::Diagonal})
        addJob(jobs, c, "separation", battery::separation(c.screen, axis));
    for (double rate : {60.0, 100.0, 200.0})
        addJob(jobs, c, "taps", renamed(battery::taps(c.screen), "taps-" + num(rate) + "hz"), rate);
    for (const char* name : {"two-held", "pinch", "ghost", "crossing", "lift-first"}) {
        Scenario s;
        if (ScenarioLibrary::find(name, &s)) addJob(jobs, c, "two-finger", s);
    }
    // The slow poll runs every 2 s: glitches and steps land at four phases of it.
    for (int line : {kLineA, kLineB})
        for (double after : {2.0, 2.5, 3.0, 3.5})
            addJob(jobs, c, "glitch",
                   renamed(battery::glitchHold(c.screen, line, after),
                           std::string("glitch-hold-") + (line == kLineA ? "A" : "B") + "-" +
                               num(after) + "s"));
    const struct {
        double counts;
        int line;
        int first;
        int last;
        const char* name;
    } steps[] = {
        {150, -1, 0, -1, "ambient-hold-up150"},
        {-150, -1, 0, -1, "ambient-hold-down150"},
        {130, kLineA, 0, -1, "ambient-hold-A-up130"},
        {60, kLineA, 12, 20, "ambient-hold-A12-20-up60"},
    };
    for (const auto& s : steps)
        for (double after : {2.0, 3.0})
            addJob(jobs, c, "ambient",
                   renamed(battery::ambientHold(s.counts, s.line, after, s.first, s.last),
                           std::string(s.name) + "-" + num(after) + "s"));
    addJob(jobs, c, "long-hold", battery::longHold("hold-10min", 600.0));
    addJob(jobs, c, "dead", battery::deadSample(c.screen));
    addJob(jobs, c, "palm", battery::palmBeside(c.screen));
    addJob(jobs, c, "burst", battery::burstHold());
    addJob(jobs, c, "idle-events", battery::idleEvents());
    // Smoothing at 4 counts of noise: the grid's rows more than 3.5 mm from
    // the top and bottom edges (the holds within 3.5 mm of an edge are left
    // out of these rows; see docs/quality.md).
    for (int r = 0; r < rows; ++r) {
        const double y = battery::gridPositionsMm(c.screen.heightMm)[static_cast<std::size_t>(r)];
        // Rows exactly on a limit are left out too: on a screen 100 mm high, only rows above 3.5
        // and below 96.5 stay. The row number in the name is still that of the full grid.
        if (y <= kNoisyEdgeBandMm || y >= c.screen.heightMm - kNoisyEdgeBandMm) continue;
        BatteryJob& job = addJob(jobs, c, "grid-4counts",
                                 renamed(battery::edgeGrid(c.screen, r, 1),
                                         "edge-grid-4counts-row-" + std::to_string(r)));
        job.options.noiseCounts = 4.0;
    }
    // The estimator against the Cramer-Rao bound, at 1 and 2 counts.
    for (double noise : {1.0, 2.0}) {
        BatteryJob& job = addJob(
            jobs, c, "estimator",
            renamed(battery::estimatorHolds(c.screen), "estimator-holds-" + num(noise) + "counts"));
        job.options.noiseCounts = noise;
        job.tapLines = true;
    }
    return jobs;
}

// Carries one job from the options check to its full list of frames. ok is set to true only after
// the last frame; an early return leaves an error text that starts with the job's name.
JobResult runJob(const BatteryJob& job, const std::vector<MemorySetting>& settings,
                 const std::string& settingsPath) {
    JobResult result;
    result.rateHz = job.options.rateHz;
    std::string error;
    if (!Simulator::validate(job.options, &error)) {
        result.error = job.name + ": " + error;
        return result;
    }
    Simulator simulator(job.scenario, job.options);
    ReplaySettings replay;
    replay.settingsPath = settingsPath;
    replay.memorySettings = settings;
    ReplayRunner runner;
    if (!runner.start(simulator.header(), replay, &error)) {
        result.error = job.name + ": " + error;
        return result;
    }
    std::unique_ptr<DspTapFrame> tap;
    if (job.tapLines) {
        tap = std::make_unique<DspTapFrame>();
        // The library may write into this object from now on, so it has to be detached before the
        // unique_ptr frees it.
        DspSignalTap::attach(tap.get());
    }
    result.senseMode = runner.senseMode();
    result.frames.reserve(static_cast<std::size_t>(simulator.frameCount()));
    CaptureFrame frame;
    while (simulator.next(&frame)) {
        JobFrame out;
        out.timestampUs = frame.timestampUs;
        out.truth = frame.truth;
        out.out = runner.step(frame);
        if (tap) {
            for (int line = 0; line < 2; ++line) {
                const DspTapLine& l = tap->lines[line];
                // pos is a share of the line, so it is scaled by the index of the last sample: 0.5
                // on 40 samples gives 19.5. Without a filtered count the pixel count serves. A
                // frame that was not accepted, or has no taken peak, keeps linePeak's initial
                // value.
                const int samples = l.filteredCount > 0 ? l.filteredCount : l.pixels;
                if (tap->accepted && l.peaks[0].taken && l.peaks[0].index >= 0 && samples > 1)
                    out.linePeak[line] = l.peaks[0].pos * static_cast<float>(samples - 1);
            }
        }
        result.frames.push_back(std::move(out));
    }
    if (tap) DspSignalTap::attach(nullptr);
    result.ok = true;
    return result;
}

namespace {

// Writes the object's raw bytes, so T must be trivially copyable and the reader must share its
// layout; parent and child run the same program, which ensures that.
template <typename T>
bool put(std::FILE* f, const T& value) {
    return std::fwrite(&value, sizeof value, 1, f) == 1;
}

template <typename T>
bool get(std::FILE* f, T* value) {
    return std::fread(value, sizeof *value, 1, f) == 1;
}

}  // namespace

// Stores mode, rate, frame count and finger count, then the frames; readJobResult must read in
// exactly this order. The finger count comes from the first frame, so every other frame needs at
// least as many truth entries.
bool writeJobResult(const std::string& path, const JobResult& r) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const std::int32_t fingers =
        r.frames.empty() ? 0 : static_cast<std::int32_t>(r.frames[0].truth.size());
    bool ok = put(f, static_cast<std::int32_t>(r.senseMode)) && put(f, r.rateHz) &&
              put(f, static_cast<std::int64_t>(r.frames.size())) && put(f, fingers);
    for (const JobFrame& frame : r.frames) {
        if (!ok) break;
        ok = put(f, frame.timestampUs) && put(f, frame.out) && put(f, frame.linePeak);
        for (std::int32_t i = 0; ok && i < fingers; ++i) {
            const FingerTruth& t = frame.truth[static_cast<std::size_t>(i)];
            ok = put(f, t.x) && put(f, t.y) && put(f, static_cast<std::uint8_t>(t.down));
        }
    }
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // buffered data that could not be written.
    return std::fclose(f) == 0 && ok;
}

bool readJobResult(const std::string& path, JobResult* r) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::int32_t mode = 0;
    std::int64_t count = 0;
    std::int32_t fingers = 0;
    // The finger count is bounded before it sizes a vector; a frame count that is too high ends at
    // the first short read.
    bool ok = get(f, &mode) && get(f, &r->rateHz) && get(f, &count) && get(f, &fingers) &&
              count >= 0 && fingers >= 0 && fingers <= CaptureHeader::kMaxTruthFingers;
    r->senseMode = mode;
    r->frames.clear();
    for (std::int64_t k = 0; ok && k < count; ++k) {
        JobFrame frame;
        ok = get(f, &frame.timestampUs) && get(f, &frame.out) && get(f, &frame.linePeak);
        frame.truth.resize(static_cast<std::size_t>(fingers));
        for (FingerTruth& t : frame.truth) {
            std::uint8_t down = 0;
            ok = ok && get(f, &t.x) && get(f, &t.y) && get(f, &down);
            t.down = down != 0;
        }
        r->frames.push_back(std::move(frame));
    }
    std::fclose(f);
    // After a short read the last frame may be incomplete, so check ok before using the frames.
    r->ok = ok;
    return ok;
}

std::vector<JobResult> runBattery(const std::vector<BatteryJob>& jobs,
                                  const std::vector<MemorySetting>& settings, int workers,
                                  const std::function<void(int, int)>& progress) {
    std::vector<JobResult> results(jobs.size());
    ScratchDir scratch;
    std::string error;
    if (!scratch.create(&error)) {
        for (JobResult& r : results) r.error = error;
        return results;
    }
    if (workers < 1) workers = 1;
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    int done = 0;
    const int total = static_cast<int>(jobs.size());
    // The index makes the file name unique, so children running side by side do not write to the
    // same file; the settings files follow the same pattern.
    auto resultPath = [&](std::size_t i) { return scratch.file("job-" + std::to_string(i)); };
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < workers) {
            const std::size_t i = next++;
            // Empties the stdio buffers so that the child does not inherit a copy of output still
            // waiting in the parent.
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                // The child: one library, one job, the result in a file; no
                // exit handlers of the parent run here.
                const JobResult r =
                    runJob(jobs[i], settings, scratch.file("settings-" + std::to_string(i)));
                // The reason goes to stderr, because the parent sees only the exit status and
                // records a general message.
                if (!r.ok) {
                    std::fprintf(stderr, "%s\n", r.error.c_str());
                    _exit(1);
                }
                // _exit also skips destructors, so the child's copy of scratch does not touch the
                // directory the parent still uses.
                _exit(writeJobResult(resultPath(i), r) ? 0 : 1);
            }
            if (pid < 0) {
                results[i].error = jobs[i].name + ": cannot start a process";
                ++done;
                continue;
            }
            running[pid] = i;
        }
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0 && errno == EINTR) {
            // Only a handler installed to stop the host interrupts the wait:
            // stop the jobs, whose results nobody will read, and reap them
            // before the scratch directory goes.
            for (const auto& job : running) kill(job.first, SIGKILL);
            // A second pass, after all have been sent the signal, so the children end side by side
            // rather than in turn; the inner loop repeats a wait that is itself interrupted.
            for (const auto& job : running) {
                while (waitpid(job.first, nullptr, 0) < 0 && errno == EINTR) {
                }
                results[job.second].error = jobs[job.second].name + ": interrupted";
            }
            for (std::size_t i = next; i < jobs.size(); ++i)
                results[i].error = jobs[i].name + ": interrupted";
            break;
        }
        if (pid < 0) break;
        const auto it = running.find(pid);
        // waitpid(-1) also reaps children that the host started elsewhere; those are not jobs.
        if (it == running.end()) continue;
        const std::size_t i = it->second;
        running.erase(it);
        // A child ended by a signal is not WIFEXITED and so counts as failed, like one with a
        // non-zero status.
        const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!exited || !readJobResult(resultPath(i), &results[i])) {
            results[i].ok = false;
            results[i].error = jobs[i].name + ": the job failed";
        }
        // Removed at once, whether it was read or not, so results of finished jobs do not pile up
        // on disk.
        std::remove(resultPath(i).c_str());
        ++done;
        if (progress) progress(done, total);
    }
    return results;
}

}  // namespace wren::sim
