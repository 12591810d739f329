// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren simulate: a built-in scenario as a capture with ground truth.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "CaptureWriter.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "EffectOptions.h"
#include "MemoryOptions.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "ScenarioLibrary.h"
#include "ShutdownSignals.h"
#include "Simulator.h"

namespace wren::tools {

namespace {

// Registers the simulate subcommand and runs it. The parser fills one shared argument object; the
// run then turns its text and numbers into simulator options, opens the output and writes a
// comment, a header and frame after frame until the scenario ends, a signal arrives or a write
// fails. Arguments are all checked before the output is opened, so a usage error never gets as far
// as the output.
struct SimulateArgs {
    std::string scenario;
    std::string layout = "identity";
    std::string output = "-";
    int senseMode = 0;
    wren::sim::SimulatorOptions options;
    MemoryOptions memory;
    EffectOptions effects;
};

// Serves both the option's help text and the error for an unknown name. The separator is left out
// only while the text is still empty, so two names a and b give "a, b".
std::string scenarioList() {
    std::string out;
    for (const std::string& name : wren::sim::ScenarioLibrary::allNames())
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Returns 2 for arguments it refuses, 1 when the output cannot be opened or closed or a signal cut
// the run short, and 0 otherwise.
int runSimulate(SimulateArgs& args) {
    wren::sim::Scenario scenario;
    if (!wren::sim::ScenarioLibrary::find(args.scenario, &scenario)) {
        printError("simulate",
                   "unknown scenario \"" + args.scenario + "\" (" + scenarioList() + ")");
        return 2;
    }
    std::string error;
    if (!wren::sim::SensorLayout::parse(args.layout, &args.options.layout, &error)) {
        printError("simulate", error);
        return 2;
    }
    args.options.senseMode = args.senseMode;
    if (!args.effects.resolve(&args.options, &error)) {
        printError("simulate", error);
        return 2;
    }
    std::vector<wren::sim::MemorySetting> settings;
    if (!args.memory.resolve(&settings, &error)) {
        printError("simulate", error);
        return 2;
    }
    // Runs after the layout, sense mode and effects have been put into the options, so that it
    // judges the values the simulator will get.
    if (!wren::sim::Simulator::validate(args.options, &error)) {
        printError("simulate", error);
        return 2;
    }
    OutputFile out;
    if (!out.open(args.output, &error)) {
        printError("simulate", error);
        return 1;
    }
    wren::sim::Simulator simulator(scenario, args.options);
    wren::sim::CaptureWriter writer(out.stream());
    writer.writeComment("wren capture: " + scenario.description);
    wren::sim::CaptureHeader header = simulator.header();
    // The memory settings only label the source line here; the simulator is built without them.
    header.source += sourceSuffix(settings);
    writer.writeHeader(header);
    // Its constructor clears the stop flag, so it has to stand before the loop that polls the
    // flag. Until here a signal still meets the previous disposition.
    ShutdownSignals signals;
    ProgressBar progress("simulate " + scenario.name, simulator.frameCount());
    wren::sim::CaptureFrame frame;
    long done = 0;
    // Frame by frame, so that a stop or a failed write leaves whole frames.
    while (!ShutdownSignals::requested() && simulator.next(&frame)) {
        writer.writeFrame(frame);
        // A frame is counted only after its commit succeeded, so the number in the interruption
        // message leaves out one that failed.
        if (!out.commit()) break;
        progress.update(++done);
    }
    progress.finish();
    // Tested before the stop flag: when both happened, the output error is what gets reported.
    if (!out.close(&error)) {
        // A reader that has seen enough and closes the pipe is a normal end: no message and exit
        // code 0.
        if (out.closedByReader()) return 0;
        printError("simulate", error);
        return 1;
    }
    if (ShutdownSignals::requested()) {
        printError("simulate", "interrupted after " + std::to_string(done) +
                                   " frames; the capture holds them whole");
        return 1;
    }
    return 0;
}

}  // namespace

void registerSimulateCommands(CLI::App& app, SubcommandList& commands) {
    // CLI11 keeps references to these fields and fills them when it parses, after this function
    // has returned. The copy held by the run callback keeps the object alive until then, so the
    // command list must outlive the parse.
    auto args = std::make_shared<SimulateArgs>();
    CLI::App* sub =
        app.add_subcommand("simulate", "Write a built-in scenario as a capture with ground truth");
    sub->add_option("scenario", args->scenario, "Scenario: " + scenarioList())->required();
    sub->add_option("--rate", args->options.rateHz, "Frames per second")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 10000.0));
    sub->add_option("--noise", args->options.noiseCounts,
                    "Noise per sample, standard deviation in counts")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 100.0));
    sub->add_option("--drift", args->options.driftPerMinute,
                    "Largest baseline drift of a sample, counts per minute")
        ->capture_default_str()
        ->check(CLI::Range(-1000.0, 1000.0));
    sub->add_option("--seed", args->options.seed,
                    "Seed of the noise and of the sensor's background")
        ->capture_default_str();
    sub->add_option("--frame-size", args->options.frame.frameSize, "Bytes per frame (MaxSize)")
        ->capture_default_str()
        ->check(CLI::Range(9, 256));
    sub->add_option("--split0", args->options.frame.split0, "Split0: first segment of line A")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    // The ranges bound each number by itself: a frame size of 9 with a Split0 of 200 passes the
    // parser and is left to Simulator::validate().
    sub->add_option("--split1", args->options.frame.split1, "Split1: line B")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    sub->add_option("--layout", args->layout,
                    "Screen-to-sensor layout: identity, swapped, mirror-x, mirror-y, rotated, or "
                    "affine:ax,ay,a0,bx,by,b0 "
                    "(a = ax x + ay y + a0, b = bx x + by y + b0)")
        ->capture_default_str();
    // No default is shown because the initial 0 is no sense mode but means "not given"; the check
    // refuses a 0 typed by the user.
    sub->add_option("--sense-mode", args->senseMode,
                    "Sense mode recorded in the capture (default: the scenario's)")
        ->check(CLI::IsMember({1, 2}));
    sub->add_option("-o,--output", args->output, "Capture file, - for standard output")
        ->capture_default_str();
    args->effects.addTo(*sub, &args->options);
    args->memory.addTo(*sub, "noted in the capture header's source line");
    commands.push_back({sub, [args]() { return runSimulate(*args); }});
}

}  // namespace wren::tools
