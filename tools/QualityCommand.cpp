// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren quality: the seeded quality battery over every core, and its table.
#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "CommandSupport.h"
#include "Commands.h"
#include "EffectOptions.h"
#include "MemoryOptions.h"
#include "ProgressBar.h"
#include "QualityFigures.h"
#include "QualityReport.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

// Runs the quality battery from the command line: the parsed options become the conditions, the
// conditions a list of jobs, the job results the rows, and the rows a table on standard output
// and, on request, an HTML page. The parser writes straight into this struct, and the run reads it
// only when the stored action is called. Usage errors are found before any job starts.
struct QualityArgs {
    std::uint64_t seed = 1;
    std::string screenMm = "223x126";
    int jobs = 0;
    bool json = false;
    bool markdown = false;
    std::string html;
    wren::sim::SimulatorOptions sensor;
    EffectOptions effects;
    MemoryOptions memory;
};

int runQuality(QualityArgs& args) {
    wren::sim::QualityConditions conditions;
    std::string error;
    if (!parseScreenMm(args.screenMm, &conditions.screen.widthMm, &conditions.screen.heightMm)) {
        printError("quality", "--screen-mm takes WIDTHxHEIGHT in millimetres, for example 223x126");
        return 2;
    }
    // The || stops at the first failure, so error holds the message of the step that failed. The
    // effects are resolved into args.sensor, which is why it is copied into the conditions only
    // afterwards.
    if (!args.effects.resolve(&args.sensor, &error) ||
        !args.memory.resolve(&conditions.settings, &error)) {
        printError("quality", error);
        return 2;
    }
    conditions.seed = args.seed;
    conditions.sensor = args.sensor;
    // hardware_concurrency() may return 0 when the count is unknown; max keeps at least one
    // worker.
    const int workers = args.jobs > 0
                            ? args.jobs
                            : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::vector<wren::sim::BatteryJob> jobs = wren::sim::batteryJobs(conditions);
    ProgressBar progress("quality", static_cast<long>(jobs.size()));
    // A stop request ends the battery early; its jobs and scratch files go.
    ShutdownSignals signals;
    const std::vector<wren::sim::JobResult> results = wren::sim::runBattery(
        jobs, conditions.settings, workers, [&](int done, int) { progress.update(done); });
    // The bar is cleared before anything else is printed, so that messages and the table start on
    // an empty line.
    progress.finish();
    // Tested before the results, so that a stop is reported as an interruption and not as a failed
    // job.
    if (ShutdownSignals::requested()) {
        printError("quality", "interrupted; no table written");
        return 1;
    }
    // One failed job ends the command before any row is computed, so no table rests on partial
    // results.
    for (const wren::sim::JobResult& r : results) {
        if (!r.ok) {
            printError("quality", r.error.empty() ? "a job failed" : r.error);
            return 1;
        }
    }
    const std::vector<wren::sim::QualityRow> rows =
        wren::sim::qualityRows(conditions, jobs, results);
    const QualityReport report{conditions, args.memory, rows};
    // The page is written before the table is printed; if it fails, standard output stays empty.
    if (!args.html.empty() && !writeQualityHtml(args.html, report, jobs, results, &error)) {
        printError("quality", error);
        return 1;
    }
    if (args.json)
        std::cout << qualityJson(report) << "\n";
    else if (args.markdown)
        std::cout << qualityMarkdown(report);
    else
        std::cout << qualityText(report);
    std::cout.flush();
    // The status tells whether the table could be written, not whether its rows pass: failing
    // requirements still give 0.
    return std::cout ? 0 : 1;
}

}  // namespace

void registerQualityCommands(CLI::App& app, SubcommandList& commands) {
    // The options keep references to fields of this object, which are filled in after this
    // function has returned. The action below holds a shared pointer to it, so the fields live as
    // long as the action does.
    auto args = std::make_shared<QualityArgs>();
    CLI::App* sub = app.add_subcommand(
        "quality",
        "Run the seeded quality battery over every core and print requirement | limit | "
        "measured | pass/fail");
    sub->footer(
        "The battery and every figure are defined in docs/quality.md. Exit status 0 when the "
        "table was made,\nwhatever it says; 1 when a job failed; 2 on a usage error.\n");
    sub->add_option("--seed", args->seed, "Base seed; job k uses seed x 1000 + k")
        ->capture_default_str();
    sub->add_option("--screen-mm", args->screenMm, "Screen size WIDTHxHEIGHT in mm")
        ->capture_default_str();
    sub->add_option("--rate", args->sensor.rateHz, "Frames per second (the tap rows keep theirs)")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 10000.0));
    sub->add_option("--noise", args->sensor.noiseCounts, "Noise per sample in counts")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 100.0));
    sub->add_option("-j,--jobs", args->jobs, "Processes at a time (default: one per core)")
        ->check(CLI::Range(1, 1024));
    auto* json = sub->add_flag("--json", args->json, "The table as one JSON object");
    sub->add_flag("--markdown", args->markdown, "The table in Markdown")->excludes(json);
    sub->add_option("--html", args->html,
                    "Also write a self-contained page with the table and the plots behind it");
    args->effects.addTo(*sub, &args->sensor);
    args->memory.addTo(*sub);
    commands.push_back({sub, [args]() { return runQuality(*args); }});
}

}  // namespace wren::tools
