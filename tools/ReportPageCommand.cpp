// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren inspect: a capture replayed with the signal tap on, written into one
// page that shows every frame's lines, thresholds and peaks.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <wren/DspSignalTap.h>
#include <wren/Memory.h>
#include "AccuracySummary.h"
#include "CaptureReader.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "MemoryOptions.h"
#include "ReplayRunner.h"
#include "ReportPage.h"
#include "ReportPageData.h"
#include "ScratchDir.h"
#include "SettingsCatalog.h"
#include "SettingsFile.h"
#include "SweepMetrics.h"

namespace wren::tools {

namespace {

// Registers the inspect subcommand and carries it out. The parsed options land in an InspectArgs,
// which runInspect reads once the command is chosen. It settles the memory settings and the
// optional settings file, reads the capture header, starts the replay runner and attaches the
// signal tap. Each captured frame then goes through the runner, and the tap's contents and the
// output are gathered for the page. The page file is opened after the whole replay has succeeded.
// Settings problems return 2, while capture, replay and output problems return 1.
struct InspectArgs {
    std::string input;
    std::string output;
    // Empty when --config was not given; runInspect then leaves the base settings as they are.
    std::string config;
    MemoryOptions memory;
};

// Reads the process-wide Memory instance, so the values are those it holds at the moment of the
// call. runInspect calls this after the replay, while the runner still exists. File settings come
// first and memory fields after them, with no merging, so a name found in both lists would be
// shown twice.
std::vector<std::pair<std::string, std::string>> settingsInForce() {
    std::vector<std::pair<std::string, std::string>> out;
    const Memory& memory = *Memory::getInstance();
    for (const FileSetting& s : fileSettings())
        out.emplace_back(s.key, formatValue(s, storedValue(memory, s)));
    for (const wren::sim::MemoryField& f : wren::sim::memoryFields())
        out.emplace_back(f.name, f.format(memory));
    return out;
}

// Stands in for the accuracy table when the header counts no truth fingers. It reads the totals as
// they are, so contacts.finish() has to run first. The frame count comes from InspectData, not
// from the contact statistics.
std::string contactSummary(const ContactStats& stats, int frames) {
    std::ostringstream out;
    out << "No ground truth in this capture; from the output alone:\n"
        << "  frames                 " << frames << "\n"
        << "  contacts               " << stats.contacts() << "\n"
        << "  short contacts (<=5 f) " << stats.shortContacts() << "\n"
        << "  held jitter            " << stats.heldJitter() << " screen units\n";
    return out.str();
}

int runInspect(const InspectArgs& args) {
    wren::sim::ReplaySettings settings;
    std::string error;
    // Settings are resolved before the capture is opened, so a bad option is reported with status
    // 2 without any replay work.
    if (!args.memory.resolve(&settings.memorySettings, &error)) {
        printError("inspect", error);
        return 2;
    }
    if (!args.config.empty()) {
        SettingsFile file;
        if (!file.load(args.config, false, &error)) {
            printError("inspect", error);
            return 2;
        }
        // The file's text becomes the starting settings. Calibration from the capture's layout is
        // turned off with it, because the calibration in the given file is the one to use.
        settings.baseSettings = file.text;
        settings.calibrationFromLayout = false;
    }
    // Binary mode keeps the platform from translating line endings inside the capture's bytes.
    std::ifstream in(args.input, std::ios::binary);
    if (!in) {
        printError("inspect", "cannot open " + args.input);
        return 1;
    }
    wren::sim::CaptureReader reader(in);
    wren::sim::CaptureHeader header;
    wren::sim::CaptureError captureError;
    // The header must come before the frames: the runner starts from it, and it fixes the line
    // widths and the number of truth fingers for the whole page.
    if (!reader.readHeader(&header, &captureError)) {
        printError("inspect", args.input + ": " + captureError.message());
        return 1;
    }
    wren::sim::ScratchDir scratch;
    if (!scratch.create(&error)) {
        printError("inspect", error);
        return 1;
    }
    // The replay's settings path points into the scratch directory, not at the --config file,
    // which is taken in as text above. The scratch object is declared before the runner, so it is
    // destroyed after it.
    settings.settingsPath = scratch.file("wrenconfig.ini");
    wren::sim::ReplayRunner runner;
    if (!runner.start(header, settings, &error)) {
        printError("inspect", error);
        return 1;
    }
    // The unique_ptr keeps ownership of the tap frame; attach receives just the raw pointer. One
    // tap frame serves the whole replay, and InspectData copies what it needs from it after each
    // step.
    auto tap = std::make_unique<DspTapFrame>();
    DspSignalTap::attach(tap.get());
    InspectData data(header);
    wren::sim::AccuracySummary summary(header, {});
    ContactStats contacts;
    wren::sim::CaptureFrame frame;
    for (;;) {
        // The end of the capture leaves the loop and goes on to the page. A read error gives up
        // the command, and since the output is not open yet, an earlier page at that path stays as
        // it was.
        const auto result = reader.next(&frame, &captureError);
        if (result == wren::sim::CaptureReader::Result::End) break;
        if (result == wren::sim::CaptureReader::Result::Error) {
            printError("inspect", args.input + ": " + captureError.message());
            return 1;
        }
        // The step has to come before data.add, which expects the tap to hold the results of this
        // same frame. Swapping the two would pair each capture record with the previous frame's
        // signal.
        const dspOutData out = runner.step(frame);
        data.add(frame, *tap);
        contacts.add(out);
        // The same truthFingers test chooses the summary text below, so the accuracy figures are
        // gathered exactly when they will be printed.
        if (header.truthFingers > 0) summary.add(frame.truth, out);
    }
    // The collected data holds its own copies, so nothing after the loop needs the tap.
    DspSignalTap::attach(nullptr);
    // Closes the contact statistics after the last frame and before contactSummary reads them.
    contacts.finish();

    InspectPageInfo info;
    info.title = args.input;
    info.header = header;
    info.senseMode = runner.senseMode();
    info.settings = settingsInForce();
    // With ground truth the page carries the accuracy table, formatted with the sense mode and
    // calibration of the runner that made the output. Without it, a summary of the contacts alone
    // is used.
    info.summary = header.truthFingers > 0 ? wren::sim::AccuracySummary::format(
                                                 summary.figures(), header, runner.senseMode(), {},
                                                 &runner.calibration())
                                           : contactSummary(contacts, data.frames());
    // Opening truncates an existing page, which is why it waits until the replay is done.
    std::ofstream page(args.output, std::ios::binary | std::ios::trunc);
    if (!page) {
        printError("inspect", "cannot write " + args.output);
        return 1;
    }
    if (!writeInspectPage(data, info, page, &error)) {
        printError("inspect", error);
        return 1;
    }
    // Closing flushes the buffered output, so a failure such as a full disk may show up only here.
    // The stream is therefore tested after the close and not just after the writing.
    page.close();
    if (!page) {
        printError("inspect", "cannot write " + args.output);
        return 1;
    }
    return 0;
}

}  // namespace

void registerInspectCommands(CLI::App& app, SubcommandList& commands) {
    // The options are filled in during parsing, after this function has returned. The shared
    // pointer, captured by the command's callback below, keeps the bound fields alive until then.
    auto args = std::make_shared<InspectArgs>();
    CLI::App* sub = app.add_subcommand(
        "inspect", "Replay a capture and write a page that shows its signal, frame by frame");
    sub->add_option("capture", args->input, "Capture file")->required()->check(CLI::ExistingFile);
    sub->add_option("-o,--output", args->output, "HTML page to write")->required();
    sub->add_option("--config", args->config,
                    "Settings file to start from (read only; its calibration is used)")
        ->check(CLI::ExistingFile);
    sub->footer(
        "The page needs no network and no other file: open it in a browser, move through the "
        "frames with the\n"
        "slider or the arrow keys, and click an overview to jump to a frame.\n");
    args->memory.addTo(*sub);
    // The callback's result is runInspect's status: 0 for a written page, 1 or 2 for a failure.
    commands.push_back({sub, [args]() { return runInspect(*args); }});
}

}  // namespace wren::tools
