// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren record: fixed-size frames from a device, FIFO, file or standard input into a capture.
#include <CLI/CLI.hpp>

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CaptureWriter.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FrameReader.h"
#include "InputOptions.h"
#include "MemoryOptions.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

struct RecordArgs {
    std::string input;
    int frameSize = 0;
    long count = 0;
    std::string output = "-";
    int split0 = 20;
    int split1 = 24;
    double rateHz = 0.0;
    MemoryOptions memory;
    InputOptions reading;
};

std::int64_t wallClockUs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

// A reader of standard output that went away ends the recording normally.
int writeFailed(const OutputFile& out, long recorded) {
    if (out.closedByReader()) return 0;
    printError("record", out.failure() + " (the " + std::to_string(recorded) +
                             " frames before it are kept whole)");
    return 1;
}

int runRecord(const RecordArgs& args) {
    if (args.split0 + args.split1 > args.frameSize) {
        printError("record", "--split0 + --split1 must not exceed --frame-size");
        return 2;
    }
    std::string error;
    std::vector<wren::sim::MemorySetting> settings;
    if (!args.memory.resolve(&settings, &error)) {
        printError("record", error);
        return 2;
    }
    // Before the input opens: a FIFO waits there for its writer.
    ShutdownSignals signals;
    FrameReader reader;
    reader.setStopFlag(ShutdownSignals::flag());
    reader.setOptions(args.reading.readerOptions("record"));
    if (!reader.open(args.input, args.frameSize, &error)) {
        // Stopped while a FIFO waited for its writer: the usual way to end.
        if (ShutdownSignals::requested()) return 0;
        printError("record", error);
        return 1;
    }
    OutputFile out;
    if (!out.open(args.output, &error)) {
        printError("record", error);
        return 1;
    }

    wren::sim::CaptureHeader header;
    header.frameSize = args.frameSize;
    header.frameBytes = args.frameSize;
    header.split0 = args.split0;
    header.split1 = args.split1;
    header.rateHz = args.rateHz;
    header.source = "record " + args.input + sourceSuffix(settings);
    wren::sim::CaptureWriter writer(out.stream());
    writer.writeHeader(header);
    if (!out.commit()) return writeFailed(out, 0);

    ProgressBar progress("record", args.count);
    wren::sim::CaptureFrame frame;
    frame.bytes.resize(static_cast<std::size_t>(args.frameSize));
    std::int64_t lastUs = 0;
    long recorded = 0;
    int status = 0;
    while ((args.count == 0 || recorded < args.count) && !ShutdownSignals::requested()) {
        const FrameReader::Status result = reader.next(frame.bytes.data(), &error);
        if (result == FrameReader::Status::End) break;
        if (result != FrameReader::Status::Frame) {
            const std::string what =
                result == FrameReader::Status::ShortRead ? "input ended mid-frame" : "read failed";
            progress.finish();
            printError("record", what + " after " + std::to_string(recorded) + " frames of " +
                                     std::to_string(args.frameSize) + " bytes: " + error +
                                     " (the " + std::to_string(recorded) +
                                     " complete frames are kept)");
            status = 1;
            break;
        }
        // The capture's timestamps never go backwards, even if the wall clock is set back.
        const std::int64_t now = wallClockUs();
        frame.timestampUs = now > lastUs ? now : lastUs;
        lastUs = frame.timestampUs;
        writer.writeFrame(frame);
        // Written out per frame, so that a crash or a pulled device keeps what
        // came before; a failed write (a full disk) ends the recording at
        // once, with the file cut back to its last whole frame.
        if (!out.commit()) {
            progress.finish();
            return writeFailed(out, recorded);
        }
        ++recorded;
        progress.update(recorded);
    }
    progress.finish();
    const std::string mended = reader.summary();
    if (!mended.empty()) printError("record", "input: " + mended);
    if (!out.close(&error)) return writeFailed(out, recorded);
    return status;
}

}  // namespace

void registerRecordCommands(CLI::App& app, SubcommandList& commands) {
    auto args = std::make_shared<RecordArgs>();
    CLI::App* sub = app.add_subcommand("record", "Record fixed-size frames into a capture");
    sub->footer(
        "Reads until the input ends, --count frames arrive, or SIGINT/SIGTERM. A frame cut short "
        "is an error;\n"
        "the frames recorded before it stay in the capture.\n");
    sub->add_option("--input", args->input, "Device node, FIFO, file, or - for standard input")
        ->required();
    sub->add_option("--frame-size", args->frameSize, "Bytes per frame")
        ->required()
        ->check(CLI::Range(9, 256));
    sub->add_option("--count", args->count, "Stop after this many frames (0: until the input ends)")
        ->capture_default_str()
        ->check(CLI::Range(0L, 1000000000L));
    sub->add_option("--split0", args->split0, "Split0 to record in the capture header")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    sub->add_option("--split1", args->split1, "Split1 to record in the capture header")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    sub->add_option("--rate", args->rateHz,
                    "Nominal frame rate to note in the header (information only)")
        ->check(CLI::Range(0.0, 1e6));
    sub->add_option("-o,--output", args->output, "Capture file, - for standard output")
        ->capture_default_str();
    args->memory.addTo(*sub, "noted in the capture header's source line");
    args->reading.addTo(*sub);
    commands.push_back({sub, [args]() { return runRecord(*args); }});
}

}  // namespace wren::tools
