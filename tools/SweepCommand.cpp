// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren sweep: one capture replayed over a grid of settings, each combination
// in a process of its own (the library is a set of process-wide singletons),
// as many at a time as there are cores.
#include <CLI/CLI.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AccuracySummary.h"
#include "CaptureReader.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "MemoryOptions.h"
#include "ReplayRunner.h"
#include "ScratchDir.h"
#include "SettingsFile.h"
#include "ShutdownSignals.h"
#include "SweepMetrics.h"
#include "SweepPage.h"
#include "SweepPlan.h"

namespace wren::tools {

namespace {

// Registers the sweep subcommand and runs it: the options are parsed into axes, the axes are
// spread into a grid, and each grid entry is replayed in a forked worker. A worker sends its
// figures back as one line of text through a pipe, and the parent parses that line into the
// results slot with the entry's index. Grid, results and table rows therefore share one index,
// which is also how the best combination is named. Output starts only after the last worker has
// been collected: the text table first, then the optional page.
struct SweepArgs {
    std::string input;
    std::vector<std::string> vary;
    std::string config;
    int jobs = 0;
    std::string html;
    MemoryOptions memory;
};

// Replays the capture once with these settings; runs in a worker process.
SweepFigures replayOnce(const wren::sim::Capture& capture, wren::sim::CaptureHeader header,
                        wren::sim::ReplaySettings settings) {
    // ok is still false here, so both early returns below hand back a failure, which travels to
    // the parent like any other result.
    SweepFigures figures;
    wren::sim::ScratchDir scratch;
    std::string error;
    if (!scratch.create(&error)) return figures;
    settings.settingsPath = scratch.file("wrenconfig.ini");
    wren::sim::ReplayRunner runner;
    if (!runner.start(header, settings, &error)) return figures;
    figures.truth = header.truthFingers > 0;
    wren::sim::AccuracySummary summary(header, {});
    ContactStats contacts;
    double latencySumMs = 0.0;
    int latencyCount = 0;
    bool anyDown = false;
    bool waiting = false;
    std::int64_t contactUs = 0;
    for (const wren::sim::CaptureFrame& frame : capture.frames) {
        const dspOutData out = runner.step(frame);
        // Comes before the truth check, because the contact figures need only the output and are
        // also wanted for captures without ground truth.
        contacts.add(out);
        if (!figures.truth) continue;
        summary.add(frame.truth, out);
        bool down = false;
        for (const wren::sim::FingerTruth& finger : frame.truth) down = down || finger.down;
        // A wait begins only when the first finger lands on an empty screen; a second finger
        // joining it starts no new measurement.
        if (down && !anyDown) {
            waiting = true;
            contactUs = frame.timestampUs;
        }
        // A touch that ends before anything was reported has no latency. It is dropped here and
        // does not enter the mean.
        if (!down) waiting = false;
        // Contact at 20000 us and first report at 45000 us add 25 ms. Clearing waiting makes later
        // reports of the same touch count for nothing.
        if (waiting && out.touchCount > 0) {
            latencySumMs += static_cast<double>(frame.timestampUs - contactUs) / 1000.0;
            ++latencyCount;
            waiting = false;
        }
        anyDown = down;
    }
    // A contact still open on the last frame is counted only by this call, so it must come before
    // the figures are read.
    contacts.finish();
    figures.contacts = contacts.contacts();
    figures.shortContacts = contacts.shortContacts();
    figures.heldJitter = contacts.heldJitter();
    if (figures.truth) {
        const wren::sim::SummaryFigures s = summary.figures();
        figures.errorMean = s.error.mean;
        figures.missed = s.missed;
        figures.falseTouches = s.falseTouches;
        figures.latencyMs = latencyCount > 0 ? latencySumMs / latencyCount : -1.0;
    }
    // Set last, so that ok means the whole capture was replayed.
    figures.ok = true;
    return figures;
}

// The parent's hold on one replay: a process to reap and a descriptor to close, both done once by
// collect(), and the grid index its result belongs to.
struct Worker {
    pid_t pid = -1;
    int readFd = -1;
    std::size_t index = 0;
};

// Returns only in the parent: true with *worker filled in, or false with no child and no
// descriptor left open. The child gets the capture and settings through fork's copy of the memory,
// so nothing has to be sent to it.
bool startWorker(const wren::sim::Capture& capture, const wren::sim::CaptureHeader& header,
                 const wren::sim::ReplaySettings& settings, std::size_t index, Worker* worker) {
    int fds[2];
    // Has to exist before the fork, so that both processes hold its ends.
    if (::pipe(fds) != 0) return false;
    // Text still buffered at the fork would be copied into the child and could come out twice.
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // replayOnce() has returned, and its locals are destroyed, before the _exit below, which
        // runs no destructors itself.
        const std::string line = replayOnce(capture, header, settings).serialise();
        // The line is a handful of numbers and fits into the pipe's buffer, so a worker can finish
        // while the parent is still reading from another one. A failed or partial write becomes
        // exit status 1.
        const ssize_t written = ::write(fds[1], line.data(), line.size());
        ::_exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    *worker = Worker{pid, fds[0], index};
    return true;
}

// Blocks until the worker has ended, then releases its descriptor and its process entry; a Worker
// must not be collected twice.
SweepFigures collect(const Worker& worker) {
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    // Reads until end of file, which comes when the last write end closes. The parent closed its
    // own copy right after the fork, so later workers inherit none and only this worker's exit is
    // waited for. A read interrupted by a signal is repeated.
    while ((got = ::read(worker.readFd, buffer, sizeof buffer)) > 0 ||
           (got < 0 && errno == EINTR)) {
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(worker.readFd);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    SweepFigures figures;
    // A worker killed by a signal, one with a non-zero status and one whose line is incomplete all
    // count as a failed combination; the sweep goes on.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !SweepFigures::parse(text, &figures))
        figures.ok = false;
    return figures;
}

// Runs every combination, at most jobs at a time; results in grid order.
std::vector<SweepFigures> runGrid(const wren::sim::Capture& capture,
                                  const std::vector<SweepAxis>& axes,
                                  const std::vector<std::vector<double>>& grid,
                                  const wren::sim::ReplaySettings& base, int jobs) {
    // Full size from the start, so each result can be stored by index; entries that never run keep
    // ok = false.
    std::vector<SweepFigures> results(grid.size());
    std::vector<Worker> running;
    std::size_t next = 0;
    while (next < grid.size() || !running.empty()) {
        // With 4 jobs and 6 combinations, 0 to 3 start at once, and 4 starts when 0 has been
        // collected. A stop request ends only the starting; the outer loop still collects what is
        // running.
        while (next < grid.size() && static_cast<int>(running.size()) < jobs &&
               !ShutdownSignals::requested()) {
            // Fresh copies for each combination, so that no value set for one carries over into
            // the next.
            wren::sim::CaptureHeader header = capture.header;
            wren::sim::ReplaySettings settings = base;
            applyCombination(axes, grid[next], &header, &settings);
            Worker worker;
            // A combination that cannot be started is marked failed and not tried again. Leaving
            // the inner loop lets a running worker be collected, which frees a process and a
            // descriptor, before the next start.
            if (!startWorker(capture, header, settings, next, &worker)) {
                results[next].ok = false;
                ++next;
                break;
            }
            running.push_back(worker);
            ++next;
        }
        // Reached after a stop request or when a start failed with nothing else running; in the
        // second case the outer condition decides whether any are left.
        if (running.empty()) {
            if (ShutdownSignals::requested()) break;  // the rest is never started
            continue;
        }
        // The oldest first: the workers take about as long as each other.
        results[running.front().index] = collect(running.front());
        running.erase(running.begin());
    }
    return results;
}

// Uses a stream of its own, so the format does not stick to the caller's stream. fixed(12.6, 0)
// gives "13".
std::string fixed(double value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// Fills the cells twice, as text for printing and as numbers for the charts. Both follow the
// column order, so a column added here needs its put() at the same place below; two axes with
// ground truth make 2 + 4 + 3 = 9 columns.
SweepTable buildTable(const std::vector<SweepAxis>& axes,
                      const std::vector<std::vector<double>>& grid,
                      const std::vector<SweepFigures>& results, bool truth) {
    SweepTable table;
    for (const SweepAxis& axis : axes) table.columns.push_back(axis.key);
    if (truth) {
        for (const char* c : {"error", "missed", "false touches", "latency ms"})
            table.columns.push_back(c);
    }
    for (const char* c : {"contacts", "short contacts", "held jitter"}) table.columns.push_back(c);
    table.axisCount = static_cast<int>(axes.size());
    table.best = bestCombination(results);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        std::vector<std::string> row;
        std::vector<double> numbers;
        for (std::size_t k = 0; k < axes.size(); ++k) {
            // Cuts off the key and the one character after it, since the column header already
            // names the key.
            row.push_back(sweepValueText(axes[k], grid[i][k]).substr(axes[k].key.size() + 1));
            numbers.push_back(grid[i][k]);
        }
        const SweepFigures& f = results[i];
        // Adds to both lists at once to keep them in step. A failed combination keeps its axis
        // values but shows "failed", and NAN keeps it out of the charts.
        auto put = [&](const std::string& text, double value) {
            row.push_back(f.ok ? text : "failed");
            numbers.push_back(f.ok ? value : NAN);
        };
        if (truth) {
            put(fixed(f.errorMean, 4), f.errorMean);
            put(std::to_string(f.missed), f.missed);
            put(std::to_string(f.falseTouches), f.falseTouches);
            // A negative latency means none was measured; it must not be drawn as a point below
            // zero.
            put(f.latencyMs < 0 ? "-" : fixed(f.latencyMs, 0), f.latencyMs < 0 ? NAN : f.latencyMs);
        }
        put(std::to_string(f.contacts), f.contacts);
        put(std::to_string(f.shortContacts), f.shortContacts);
        put(fixed(f.heldJitter, 5), f.heldJitter);
        table.rows.push_back(row);
        table.values.push_back(numbers);
    }
    return table;
}

void printTable(const SweepTable& table, const std::string& title, std::ostream& out) {
    // Each column is as wide as its longest cell, header included.
    std::vector<std::size_t> widths;
    for (const std::string& c : table.columns) widths.push_back(c.size());
    for (const auto& row : table.rows)
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
    out << title << "\n";
    // Stands above the two-character mark at the start of each row.
    out << "  ";
    for (std::size_t k = 0; k < table.columns.size(); ++k)
        out << std::setw(static_cast<int>(widths[k])) << table.columns[k] << "  ";
    out << "\n";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // best is -1 when no combination ran, which matches no row.
        out << (static_cast<int>(i) == table.best ? "* " : "  ");
        for (std::size_t k = 0; k < table.rows[i].size(); ++k)
            out << std::setw(static_cast<int>(widths[k])) << table.rows[i][k] << "  ";
        out << "\n";
    }
}

// Returns the exit code: 2 for options or settings that are refused, 1 when reading, replaying or
// writing fails or the run is interrupted, 0 otherwise. Everything that can be refused is checked
// before the first replay.
int runSweep(const SweepArgs& args) {
    std::vector<SweepAxis> axes;
    std::string error;
    for (const std::string& axisText : args.vary) {
        SweepAxis axis;
        if (!parseSweepAxis(axisText, &axis, &error)) {
            printError("sweep", error);
            return 2;
        }
        axes.push_back(axis);
    }
    const auto grid = sweepGrid(axes);
    // Axes multiply: three of 21 values give 9261 combinations and pass, three of 22 give 10648
    // and do not.
    if (grid.size() > 10000) {
        printError("sweep", std::to_string(grid.size()) + " combinations; at most 10000");
        return 2;
    }
    wren::sim::ReplaySettings base;
    if (!args.memory.resolve(&base.memorySettings, &error)) {
        printError("sweep", error);
        return 2;
    }
    if (!args.config.empty()) {
        SettingsFile file;
        if (!file.load(args.config, false, &error)) {
            printError("sweep", error);
            return 2;
        }
        // The file's own calibration is to be used, so the one derived from the layout is switched
        // off.
        base.baseSettings = file.text;
        base.calibrationFromLayout = false;
    }
    std::ifstream in(args.input, std::ios::binary);
    if (!in) {
        printError("sweep", "cannot open " + args.input);
        return 1;
    }
    // Read once, before any fork, so the workers need not open the file again.
    wren::sim::Capture capture;
    wren::sim::CaptureError captureError;
    if (!wren::sim::CaptureReader::readAll(in, &capture, &captureError)) {
        printError("sweep", args.input + ": " + captureError.message());
        return 1;
    }
    // hardware_concurrency() may return 0 when the number is unknown; one job is used then.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int jobs = args.jobs > 0 ? args.jobs : (cores > 0 ? cores : 1);
    // A stop request lets the running replays finish (each is short) and
    // starts no more.
    ShutdownSignals signals;
    const std::vector<SweepFigures> results = runGrid(capture, axes, grid, base, jobs);
    // Combinations that were never started look the same as failed ones in the results, so no
    // table is made from them.
    if (ShutdownSignals::requested()) {
        printError("sweep", "interrupted; no table written");
        return 1;
    }
    const bool truth = capture.header.truthFingers > 0;
    const SweepTable table = buildTable(axes, grid, results, truth);
    std::ostringstream title;
    title << args.input << ": " << capture.frames.size() << " frames, " << grid.size()
          << " combinations, " << (truth ? "against the ground truth" : "no ground truth")
          << "; * marks the best";
    printTable(table, title.str(), std::cout);
    int failed = 0;
    for (const SweepFigures& f : results) failed += f.ok ? 0 : 1;
    // Some combinations may have failed; the best of those that ran is still named.
    if (table.best >= 0) {
        std::cout << "best:";
        for (std::size_t k = 0; k < axes.size(); ++k)
            std::cout << " " << sweepValueText(axes[k], grid[table.best][k]);
        std::cout << "\n";
    }
    if (!args.html.empty()) {
        std::ofstream page(args.html, std::ios::binary | std::ios::trunc);
        writeSweepPage(table, title.str(), truth, page);
        // Buffered output may reach the disk only here, so the stream is tested after closing;
        // that also catches a file that could not be opened.
        page.close();
        if (!page) {
            printError("sweep", "cannot write " + args.html);
            return 1;
        }
    }
    // Comes after the table and the page, so that the successful results are kept although the
    // exit code is 1.
    if (failed > 0) {
        printError("sweep", std::to_string(failed) + " combinations failed to run");
        return 1;
    }
    return 0;
}

}  // namespace

// The options write into *args when the command line is parsed, after this function has returned.
// The shared pointer held by the callback below keeps it alive until then.
void registerSweepCommands(CLI::App& app, SubcommandList& commands) {
    auto args = std::make_shared<SweepArgs>();
    CLI::App* sub = app.add_subcommand(
        "sweep", "Replay a capture over a grid of settings and compare the combinations");
    sub->add_option("capture", args->input, "Capture file")->required()->check(CLI::ExistingFile);
    // One value per --vary: without allow_extra_args(false) the option would also swallow a
    // capture name that follows it.
    sub->add_option("--vary", args->vary,
                    "KEY=FROM:TO:STEP: a settings-file key (not MaxSize) or a named setting, "
                    "repeatable; every combination runs")
        ->required()
        ->allow_extra_args(false);
    sub->add_option("--config", args->config,
                    "Settings file to start from (read only; its calibration is used)")
        ->check(CLI::ExistingFile);
    // The range applies only to a number that is given; the default of 0 stays and means one job
    // per core.
    sub->add_option("-j,--jobs", args->jobs, "Replays at a time (default: one per core)")
        ->check(CLI::Range(1, 1024));
    sub->add_option("--html", args->html, "Also draw the table and its chart into this page");
    sub->footer(
        "With ground truth the table gives the mean position error (screen units), contacts "
        "missed, false touches\n"
        "and the latency from contact to the first report; always the contacts found, short "
        "contacts (at most\n"
        "5 frames) and the held jitter (RMS distance of each report from the mean of the 9 "
        "around it, screen units).\n"
        "The best has the fewest misses plus false touches, then the smallest error (with ground "
        "truth), or the\n"
        "fewest short contacts, then the least jitter (without).\n");
    args->memory.addTo(*sub);
    commands.push_back({sub, [args]() { return runSweep(*args); }});
}

}  // namespace wren::tools
