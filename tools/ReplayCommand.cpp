// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren replay: the library over a capture, with output records, summary and plot.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "CaptureReader.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FdStream.h"
#include "MemoryOptions.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "ReplaySession.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

// Carries out the replay command, from its options to its exit code. runReplay turns the
// ReplayArgs into a ReplayRequest, reads the capture's header and starts a ReplaySession with
// both. It feeds the session one frame at a time and has it write the summary and plot after the
// last one. The session writes records into a stream that runReplay owns and commits after each
// frame. Code 2 stands for options or settings that cannot be used, 1 for a failure or an
// interruption.
struct ReplayArgs {
    std::string input;
    std::string config;
    int senseMode = 0;
    std::string format = "csv";
    std::string output;
    bool summary = false;
    std::string summaryFormat = "text";
    std::string plot;
    std::string screenMm;
    MemoryOptions memory;
};

// A read error of the input reads as the end of the capture to the reader;
// say what it was.
std::string readFailure(const FdInput& input, const wren::sim::CaptureError& error) {
    if (input.failed()) return std::strerror(input.error());
    return error.message();
}

// Returns 1 so that a calling script does not take a replay cut short for a complete one. A
// stopped recording returns 0 instead, since a signal is a usual way to end it.
int interrupted(int frames) {
    printError("replay", "interrupted after " + std::to_string(frames) +
                             " frames; the records written are whole");
    return 1;
}

int runReplay(const ReplayArgs& args) {
    ReplayRequest request;
    std::string error;
    if (!args.config.empty() && !request.config.load(args.config, false, &error)) {
        printError("replay", error);
        return 2;
    }
    request.senseMode = args.senseMode;
    request.summary = args.summary;
    request.summaryAsJson = args.summaryFormat == "json";
    request.plotPath = args.plot;
    if (!args.memory.resolve(&request.memorySettings, &error)) {
        printError("replay", error);
        return 2;
    }
    if (!OutputRecordWriter::parseFormat(args.format, &request.format)) {
        printError("replay", "unknown format \"" + args.format + "\" (csv or jsonl)");
        return 2;
    }
    // 223x126 sets a width of 223 and a height of 126. The session also uses the two numbers for
    // the plot's aspect ratio, so the option matters without --summary as well.
    if (!args.screenMm.empty() &&
        !parseScreenMm(args.screenMm, &request.summaryOptions.screenWidthMm,
                       &request.summaryOptions.screenHeightMm)) {
        printError("replay", "--screen-mm takes WIDTHxHEIGHT in millimetres, for example 223x126");
        return 2;
    }

    // Created before the input opens, because opening a FIFO can wait for its writer and a stop
    // request has to be noticed during that wait.
    ShutdownSignals signals;
    FdInput input;
    if (!input.open(args.input, ShutdownSignals::flag(), &error)) {
        if (ShutdownSignals::requested()) return interrupted(0);  // a FIFO without a writer
        printError("replay", error);
        return 1;
    }
    // The stream reads through input but does not own it, so input must be declared first and
    // outlive it.
    std::istream in(&input);
    const std::string name = args.input == "-" ? "standard input" : args.input;

    // Records go to -o, or to standard output unless a summary or a plot is
    // what was asked for.
    OutputFile records;
    // With none of -o, --summary and --plot this is true and the records go to standard output.
    // --summary alone makes it false, which leaves standard output to the summary; adding -o FILE
    // gives both.
    const bool wantRecords = !args.output.empty() || (!args.summary && args.plot.empty());
    if (wantRecords) {
        if (!records.open(args.output.empty() ? "-" : args.output, &error)) {
            printError("replay", error);
            return 1;
        }
        // The request holds a plain pointer, so records must stay in place for as long as the
        // session writes frames. Left null, it makes the session create no record writer.
        request.records = &records.stream();
    }

    wren::sim::CaptureReader reader(in);
    wren::sim::CaptureHeader header;
    wren::sim::CaptureError captureError;
    if (!reader.readHeader(&header, &captureError)) {
        // A read broken off by a signal also looks like a bad header, so the stop request is
        // tested before an error is reported.
        if (ShutdownSignals::requested()) return interrupted(0);
        printError("replay", name + ": " + readFailure(input, captureError));
        return 1;
    }
    ReplaySession session;
    if (!session.start(header, request, &error)) {
        printError("replay", error);
        return 1;
    }
    ProgressBar progress("replay", 0);
    wren::sim::CaptureFrame frame;
    while (!ShutdownSignals::requested()) {
        const auto result = reader.next(&frame, &captureError);
        // A failed read of the input can arrive here as a plain end, which is why input.failed()
        // is asked after the loop.
        if (result == wren::sim::CaptureReader::Result::End) break;
        if (result == wren::sim::CaptureReader::Result::Error) {
            progress.finish();
            // Any error from this close is dropped, because the capture's error is the one to
            // report.
            if (wantRecords) records.close(nullptr);
            // A line cut short by the stop request is no fault of the capture.
            if (ShutdownSignals::requested()) return interrupted(session.frames());
            printError("replay", name + ": " + readFailure(input, captureError));
            return 1;
        }
        session.frame(frame);
        // Each record is a whole line: one frame's worth at a time reaches
        // the output, and a reader that went away ends the replay.
        if (wantRecords && !records.commit()) break;
        progress.update(session.frames());
    }
    progress.finish();
    // A failed commit only leaves the loop; here a reader that went away, which is a normal end,
    // is told apart from a real write error.
    if (wantRecords && !records.close(&error)) {
        if (records.closedByReader()) return 0;
        printError("replay", error);
        return 1;
    }
    // An interruption or a failed read returns before finish, so no summary or plot is made from
    // part of a capture.
    if (ShutdownSignals::requested()) return interrupted(session.frames());
    if (input.failed()) {
        printError("replay", name + ": " + std::strerror(input.error()));
        return 1;
    }
    // With both -o - and --summary, records and summary share standard output. Closing the records
    // first puts them ahead of the summary.
    if (!session.finish(std::cout, &error)) {
        printError("replay", error);
        return 1;
    }
    // Flushed here so that a write error shows in the stream's state while the exit code can still
    // report it.
    std::cout.flush();
    if (!std::cout) {
        if (readerGone(STDOUT_FILENO)) return 0;
        printError("replay", "cannot write standard output");
        return 1;
    }
    return 0;
}

}  // namespace

void registerReplayCommands(CLI::App& app, SubcommandList& commands) {
    auto args = std::make_shared<ReplayArgs>();
    CLI::App* sub = app.add_subcommand("replay", "Run the library over a capture");
    sub->footer(
        "Output records go to -o FILE; without -o they go to standard output unless --summary or "
        "--plot is given.\n"
        "Without --config the library starts from its built-in defaults, with the calibration that "
        "the capture's\n"
        "layout implies; a --config file is read, never written. The capture's frame size and "
        "split always apply.\n");
    sub->add_option("capture", args->input, "Capture file, - for standard input")->required();
    sub->add_option("--config", args->config, "Settings file to start from (read only)");
    // The check applies to a value that is given, so senseMode stays 0 without the option, and
    // chooseSettings reads 0 as no override.
    sub->add_option("--sense-mode", args->senseMode,
                    "1 single touch, 2 dual touch (default: the capture's, else 1)")
        ->check(CLI::IsMember({1, 2}));
    sub->add_option("--format", args->format, "Output records as csv or jsonl")
        ->capture_default_str()
        ->check(CLI::IsMember({"csv", "jsonl"}));
    // The default stays empty rather than -, because only an empty output lets --summary or --plot
    // turn the records off.
    sub->add_option("-o,--output", args->output, "Output record file, - for standard output");
    sub->add_flag("--summary", args->summary,
                  "Compare with the capture's ground truth and print the figures");
    sub->add_option("--summary-format", args->summaryFormat,
                    "The summary as a text table or one JSON object")
        ->capture_default_str()
        ->check(CLI::IsMember({"text", "json"}));
    sub->add_option("--plot", args->plot,
                    "Draw reported and true paths and touch states into this SVG file");
    sub->add_option("--screen-mm", args->screenMm,
                    "Screen size WIDTHxHEIGHT in mm, for the summary's millimetre figures");
    args->memory.addTo(*sub);
    commands.push_back({sub, [args]() { return runReplay(*args); }});
}

}  // namespace wren::tools
