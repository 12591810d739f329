// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren demo (and wren without arguments): a built-in scenario through the
// library in-process, with its summary.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "CommandSupport.h"
#include "Commands.h"
#include "EffectOptions.h"
#include "FdStream.h"
#include "MemoryOptions.h"
#include "ProgressBar.h"
#include "ReplaySession.h"
#include "ScenarioLibrary.h"
#include "ShutdownSignals.h"
#include "Simulator.h"

namespace wren::tools {

namespace {

// Simulates a built-in scenario and feeds its frames through a ReplaySession in the same process,
// then prints the session's summary. registerDemoCommands binds the command line to a DemoArgs;
// runDemo turns its texts into simulator options and a replay request, checks them all, and only
// then starts the simulator and the session. It returns 2 for a bad option and 1 for a run that
// fails or is interrupted.
struct DemoArgs {
    // These defaults are what runs when no subcommand is given, as no demo option has been parsed
    // then.
    std::string scenario = "demo";
    std::string layout = "identity";
    std::string screenMm = "223x126";
    std::string plot;
    wren::sim::SimulatorOptions options;
    MemoryOptions memory;
    EffectOptions effects;
};

// args is not const because the layout and the effects are resolved into args.options, which has
// to be complete before the Simulator is built from it.
int runDemo(DemoArgs& args) {
    wren::sim::Scenario scenario;
    if (!wren::sim::ScenarioLibrary::find(args.scenario, &scenario)) {
        printError("demo", "unknown scenario \"" + args.scenario + "\"");
        return 2;
    }
    std::string error;
    if (!wren::sim::SensorLayout::parse(args.layout, &args.options.layout, &error)) {
        printError("demo", error);
        return 2;
    }
    if (!args.effects.resolve(&args.options, &error)) {
        printError("demo", error);
        return 2;
    }
    ReplayRequest request;
    if (!args.memory.resolve(&request.memorySettings, &error)) {
        printError("demo", error);
        return 2;
    }
    request.summary = true;
    request.plotPath = args.plot;
    if (!parseScreenMm(args.screenMm, &request.summaryOptions.screenWidthMm,
                       &request.summaryOptions.screenHeightMm)) {
        printError("demo", "--screen-mm takes WIDTHxHEIGHT in millimetres, for example 223x126");
        return 2;
    }
    wren::sim::Simulator simulator(scenario, args.options);
    ReplaySession session;
    // The session starts from the simulator's header, so the simulator must exist first.
    if (!session.start(simulator.header(), request, &error)) {
        printError("demo", error);
        return 1;
    }
    // A stop request ends the run early; the session's scratch directory
    // goes with it either way.
    ShutdownSignals signals;
    ProgressBar progress("demo " + scenario.name, simulator.frameCount());
    wren::sim::CaptureFrame frame;
    // The stop request is tested first, so no further frame is simulated once it is seen.
    while (!ShutdownSignals::requested() && simulator.next(&frame)) {
        session.frame(frame);
        progress.update(session.frames());
    }
    // Ends the progress display before any message or summary is printed.
    progress.finish();
    // A stop seen as late as the last frame still counts as an interruption, and no summary is
    // printed.
    if (ShutdownSignals::requested()) {
        printError("demo", "interrupted");
        return 1;
    }
    std::cout << "wren demo: " << scenario.description << "\n";
    if (!session.finish(std::cout, &error)) {
        printError("demo", error);
        return 1;
    }
    // Flushed here so that a failed write shows in the stream state tested next. A failure is
    // forgiven when the reader has gone, as when the output is piped into a program that quits
    // early.
    std::cout.flush();
    if (std::cout || readerGone(STDOUT_FILENO)) return 0;
    printError("demo", "cannot write standard output");
    return 1;
}

}  // namespace

void registerDemoCommands(CLI::App& app, SubcommandList& commands, std::function<int()>* demo) {
    // The options below bind to fields of this object, and run holds a share of it, so those
    // addresses stay valid while the command line is parsed and the demo runs.
    auto args = std::make_shared<DemoArgs>();
    CLI::App* sub = app.add_subcommand(
        "demo", "Simulate a scenario, run the library over it and print the summary (the default)");
    sub->add_option("--scenario", args->scenario, "Built-in scenario to run")
        ->capture_default_str()
        ->check(CLI::IsMember(wren::sim::ScenarioLibrary::allNames()));
    sub->add_option("--layout", args->layout, "Screen-to-sensor layout (see simulate --help)")
        ->capture_default_str();
    sub->add_option("--seed", args->options.seed, "Seed of the simulation")->capture_default_str();
    sub->add_option("--noise", args->options.noiseCounts, "Noise per sample in counts")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 100.0));
    sub->add_option("--screen-mm", args->screenMm, "Screen size WIDTHxHEIGHT in mm for the summary")
        ->capture_default_str();
    sub->add_option("--plot", args->plot, "Also draw the run into this SVG file");
    args->effects.addTo(*sub, &args->options);
    args->memory.addTo(*sub);
    auto run = [args]() { return runDemo(*args); };
    commands.push_back({sub, run});
    // The same function serves both the demo subcommand and a call without one. demo may be null.
    if (demo) *demo = run;
}

}  // namespace wren::tools
