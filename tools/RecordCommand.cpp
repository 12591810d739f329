// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren record: fixed-size frames from a device, FIFO, file or standard input into a capture.
#include <CLI/CLI.hpp>

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wren/DspLib.h>
#include <wren/Memory.h>
#include "CaptureSettings.h"
#include "CaptureWriter.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FrameReader.h"
#include "InputOptions.h"
#include "MemoryOptions.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "RealTimeWatch.h"
#include "SettingsScope.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

// Carries out the record command, from its options to its exit code. registerRecordCommands binds
// the options to a shared RecordArgs, which runRecord later turns into a capture. runRecord
// resolves the named settings, has prepareLayout fix the frame layout and the settings to store,
// opens the input and then the output, and writes the header. It then copies one frame at a time
// until the input ends, the count is reached or a stop is requested. Code 2 stands for options or
// settings that cannot be used, 1 for a failed input or output.
struct RecordArgs {
    std::string input;
    int frameSize = 0;   // MaxSize; 0: the settings'
    int frameBytes = 0;  // bytes the device sends per frame; 0: what the library reads for MaxSize
    long count = 0;
    std::string output = "-";
    int split0 = 0;  // 0: the settings'
    int split1 = 0;
    double rateHz = 0.0;
    std::string config;
    MemoryOptions memory;
    InputOptions reading;
};

// The frame layout and settings a recording stores, from the settings file
// (read, never written) with the command line's overrides.
struct RecordLayout {
    int frameSize = 0;
    int frameBytes = 0;
    int split0 = 0;
    int split1 = 0;
    std::vector<wren::sim::CaptureSetting> settings;
};

// 0 with *layout filled, else the exit code after the message.
int prepareLayout(const RecordArgs& args, const std::vector<wren::sim::MemorySetting>& named,
                  RecordLayout* layout) {
    std::string error;
    SettingsScope scope;
    if (!scope.select(args.config, SettingsScope::Kind::Deployed, &error)) {
        printError("record", error);
        return 2;
    }
    Memory* memory = Memory::getInstance();
    // Without a settings file the library's Memory object keeps the values it already has. The
    // named settings are applied after the file, so they win where both set the same field.
    if (scope.fileExisted()) memory->readFile();
    wren::sim::applyMemorySettings(named, *memory);
    // The range check on --frame-size does not cover a MaxSize from the file or a named setting,
    // so the result is checked here. A MaxSize of 300 with no --frame-size ends with code 2, while
    // --frame-size 64 replaces the 300 and passes.
    const int frameSize = args.frameSize != 0 ? args.frameSize : memory->MaxSize;
    if (frameSize < 9 || frameSize > 256) {
        printError("record", scope.filePath() + " has MaxSize=" + std::to_string(frameSize) +
                                 ", which is no frame size (9..256); give --frame-size");
        return 2;
    }
    // Each value goes into both the layout and the Memory object, so that settingsInForce, which
    // reads Memory at the end, agrees with the frame size and splits in the header. Taking that
    // snapshot earlier would miss the overrides.
    layout->frameSize = memory->MaxSize = frameSize;
    layout->split0 = memory->Split0 = args.split0 != 0 ? args.split0 : memory->Split0;
    layout->split1 = memory->Split1 = args.split1 != 0 ? args.split1 : memory->Split1;
    // The splits must fit in the frame but need not fill it: for a frame size of 64, 40 + 24 and
    // 30 + 20 pass and 40 + 30 = 70 is refused. The tests against 1 catch a zero or negative split
    // from the settings.
    if (layout->split0 < 1 || layout->split1 < 1 || layout->split0 + layout->split1 > frameSize) {
        printError("record", "--split0 + --split1 (" + std::to_string(layout->split0) + " + " +
                                 std::to_string(layout->split1) +
                                 ") must not exceed the frame size " + std::to_string(frameSize));
        return 2;
    }
    // For some frame sizes the library reads a longer buffer than MaxSize
    // (16..39, 56), and the device sends that many bytes per frame.
    const int wanted = DspLib::requiredBufferSize(frameSize);
    // Fewer bytes than the frame size is an error, fewer than the library reads is only a warning.
    // If wanted were 48 for a frame size of 30, --frame-bytes 20 would fail, 40 would warn and go
    // on, and 48 would pass in silence.
    layout->frameBytes = args.frameBytes != 0 ? args.frameBytes : wanted;
    if (layout->frameBytes < frameSize) {
        printError("record", "--frame-bytes " + std::to_string(layout->frameBytes) +
                                 " is shorter than the frame size " + std::to_string(frameSize));
        return 2;
    }
    if (layout->frameBytes < wanted) {
        printError("record", "warning: the library reads " + std::to_string(wanted) +
                                 " bytes per frame for MaxSize=" + std::to_string(frameSize) +
                                 "; a replay fills the missing bytes with zeros");
    }
    layout->settings = settingsInForce(*memory);
    return 0;
}

// Microseconds since the Unix epoch, from a clock that can be set backwards. The seconds are
// widened to 64 bits before the multiplication, so the product cannot overflow a narrower time
// type; 2 s and 500 us give 2000500.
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
    std::string error;
    std::vector<wren::sim::MemorySetting> settings;
    // Options and settings are checked before either end is opened, so a mistake in them ends the
    // command without waiting on a FIFO or opening the output.
    if (!args.memory.resolve(&settings, &error)) {
        printError("record", error);
        return 2;
    }
    RecordLayout layout;
    if (const int code = prepareLayout(args, settings, &layout); code != 0) return code;
    // Before the input opens: a FIFO waits there for its writer.
    ShutdownSignals signals;
    FrameReader reader;
    // The stop flag must be set before open, because open itself can block and has to notice a
    // stop request while it does.
    reader.setStopFlag(ShutdownSignals::flag());
    reader.setOptions(args.reading.readerOptions("record"));
    if (!reader.open(args.input, layout.frameBytes, &error)) {
        // Stopped while a FIFO waited for its writer: the usual way to end.
        if (ShutdownSignals::requested()) return 0;
        printError("record", error);
        return 1;
    }
    // Opened after the input, so that an input that cannot be opened leaves the output path alone.
    OutputFile out;
    if (!out.open(args.output, &error)) {
        printError("record", error);
        return 1;
    }

    wren::sim::CaptureHeader header;
    header.frameSize = layout.frameSize;
    header.frameBytes = layout.frameBytes;
    header.split0 = layout.split0;
    header.split1 = layout.split1;
    header.rateHz = args.rateHz;
    header.settings = layout.settings;
    header.source = "record " + args.input + sourceSuffix(settings);
    wren::sim::CaptureWriter writer(out.stream());
    writer.writeHeader(header);
    // The header is committed before the first frame is waited for. An output that cannot be
    // written shows up at once, and a recording stopped before its first frame still has its
    // header.
    if (!out.commit()) return writeFailed(out, 0);

    ProgressBar progress("record", args.count);
    wren::sim::CaptureFrame frame;
    // One buffer serves the whole recording and reader.next fills it in place, so its size must
    // equal the frame length given to reader.open.
    frame.bytes.resize(static_cast<std::size_t>(layout.frameBytes));
    std::int64_t lastUs = 0;
    RealTimeWatch watch;
    long recorded = 0;
    int status = 0;
    // A count of 0 means no limit. With --count 3 the loop ends when recorded reaches 3, without
    // waiting for a fourth frame.
    while ((args.count == 0 || recorded < args.count) && !ShutdownSignals::requested()) {
        const FrameReader::Status result = reader.next(frame.bytes.data(), &error);
        if (result == FrameReader::Status::End) break;
        if (result != FrameReader::Status::Frame) {
            const std::string what =
                result == FrameReader::Status::ShortRead ? "input ended mid-frame" : "read failed";
            progress.finish();
            printError("record", what + " after " + std::to_string(recorded) + " frames of " +
                                     std::to_string(layout.frameBytes) + " bytes: " + error +
                                     " (the " + std::to_string(recorded) +
                                     " complete frames are kept)");
            // Leaves the loop instead of returning, so that the output is still closed in the
            // normal way and the complete frames stay in it.
            status = 1;
            break;
        }
        // Recording goes on after the warning, which appears at most once because add returns true
        // only once. The monotonic clock is used here since a wall clock set forward or back would
        // distort the measured window.
        if (watch.add(monotonicUs())) {
            progress.finish();
            printError("record",
                       RealTimeWatch::warning(args.input == "-" ? "standard input" : args.input));
        }
        // The capture's timestamps never go backwards, even if the wall clock is set back.
        const std::int64_t now = wallClockUs();
        // Clock readings of 1000, 900 and 1100 are stored as 1000, 1000 and 1100, so neighbouring
        // frames can carry the same timestamp.
        frame.timestampUs = now > lastUs ? now : lastUs;
        lastUs = frame.timestampUs;
        writer.writeFrame(frame);
        // Written out per frame, so that a crash or a pulled device keeps what
        // came before; a failed write (a full disk) ends the recording at
        // once, with the file cut back to its last whole frame.
        if (!out.commit()) {
            progress.finish();
            // recorded has not been raised for this frame yet, so the message counts just the
            // frames committed before it.
            return writeFailed(out, recorded);
        }
        ++recorded;
        progress.update(recorded);
    }
    progress.finish();
    const std::string mended = reader.summary();
    if (!mended.empty()) printError("record", "input: " + mended);
    // Closing can fail too, and is then reported like a failed frame. Otherwise the loop's status
    // is returned, which is 1 after a read that broke off.
    if (!out.close(&error)) return writeFailed(out, recorded);
    return status;
}

}  // namespace

// CLI11 stores the parsed values through references into args after this function has returned.
// The callback's copy of the shared pointer keeps the object alive until the command runs.
void registerRecordCommands(CLI::App& app, SubcommandList& commands) {
    auto args = std::make_shared<RecordArgs>();
    CLI::App* sub = app.add_subcommand("record", "Record fixed-size frames into a capture");
    sub->footer(
        "Reads until the input ends, --count frames arrive, or SIGINT/SIGTERM. A frame cut short "
        "is an error;\n"
        "the frames recorded before it stay in the capture. The header stores the frame layout and "
        "the settings\n"
        "in force (the settings file's 22 and the named settings), which replay uses.\n");
    sub->add_option("--input", args->input, "Device node, FIFO, file, or - for standard input")
        ->required();
    // The range check leaves out 0, so a 0 in frameSize can only mean that the option was not
    // given. The byte count and both splits rely on the same rule.
    sub->add_option("--frame-size", args->frameSize,
                    "MaxSize: the samples per frame the library splits (default: the settings')")
        ->check(CLI::Range(9, 256));
    sub->add_option("--frame-bytes", args->frameBytes,
                    "Bytes the device sends per frame (default: what the library reads for the "
                    "frame size, which is more than MaxSize for 16..39 and 56)")
        ->check(CLI::Range(9, wren::sim::CaptureHeader::kMaxFrameBytes));
    sub->add_option("--count", args->count, "Stop after this many frames (0: until the input ends)")
        ->capture_default_str()
        ->check(CLI::Range(0L, 1000000000L));
    sub->add_option("--split0", args->split0,
                    "Split0 to record in the capture header (default: the settings')")
        ->check(CLI::Range(1, 256));
    sub->add_option("--split1", args->split1,
                    "Split1 to record in the capture header (default: the settings')")
        ->check(CLI::Range(1, 256));
    sub->add_option("--config", args->config,
                    "Settings file whose values the capture header stores (read only; default: "
                    "WREN_CONFIG, then /etc/wrenconfig.ini, else the built-in defaults)");
    sub->add_option("--rate", args->rateHz,
                    "Nominal frame rate to note in the header (information only)")
        ->check(CLI::Range(0.0, 1e6));
    sub->add_option("-o,--output", args->output, "Capture file, - for standard output")
        ->capture_default_str();
    args->memory.addTo(*sub, "stored in the capture header");
    args->reading.addTo(*sub);
    commands.push_back({sub, [args]() { return runRecord(*args); }});
}

}  // namespace wren::tools
