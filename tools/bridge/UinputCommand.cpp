// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "UinputCommand.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wren/DspLib.h>
#include "BridgeSession.h"
#include "CommandSupport.h"
#include "EvemuWriter.h"
#include "LibinputRecordWriter.h"
#include "RealTimeWatch.h"
#include "RecordingSink.h"
#include "ShutdownSignals.h"
#include "TouchEventMapper.h"

namespace wren::tools {

namespace {

// The kernel keeps device names below 80 bytes; the recordings keep a name
// on one line.
constexpr std::size_t kMaxNameBytes = 79;

// Hands back the code it was given, so that reporting a failure and choosing the exit code fit in
// one expression, even inside a conditional as in runDry().
int fail(int code, const std::string& message) {
    printError("uinput", message);
    return code;
}

// Frames through the library into the sink until the input ends, a signal
// asks for a stop or something fails; then every contact is released. A
// recording whose reader went away (closed) ends the run quietly.
int pump(FrameSource& source, DspLib& library, EventSink& sink,
         const RecordingWriter* closed = nullptr) {
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(BridgeSession::bufferBytes(source.frameBytes())));
    // One mapper serves the whole run: it compares each frame with the contacts of the one before,
    // so a fresh mapper per frame would send every touch as a new contact.
    TouchEventMapper mapper;
    std::string error;
    std::int64_t lastUs = 0;
    RealTimeWatch watch;
    int code = 0;
    // The stop request is checked between frames, so a frame already read is still processed
    // before the loop ends.
    while (!ShutdownSignals::requested()) {
        std::int64_t timeUs = 0;
        const FrameSource::Status status = source.next(buffer.data(), &timeUs, &error);
        if (status == FrameSource::Status::End) {
            break;
        }
        // Any status other than End and Frame is a failure with its reason in error. Leaving by
        // break rather than return lets the release below still run.
        if (status != FrameSource::Status::Frame) {
            code = fail(1, error);
            break;
        }
        lastUs = timeUs;
        // Only a source without timestamps is judged by when its frames arrive; for the others the
        // && skips both the clock and the watch.
        if (!source.timestamped() && watch.add(monotonicUs())) {
            printError("uinput", RealTimeWatch::warning("the input"));
        }
        const dspOutData out = library.process(buffer.data(), static_cast<int>(buffer.size()));
        const int count = mapper.map(out);
        // An unchanged frame maps to 0 events and does not reach the sink.
        if (count > 0 && !sink.write(mapper.events(), count, timeUs, &error)) {
            if (closed != nullptr && closed->closedByReader()) return 0;
            code = fail(1, error);
            break;
        }
    }
    // Contacts still down would otherwise stay down in the stream. The release carries the time of
    // the last frame, so the stream does not step back; if no frame was read lastUs is still 0,
    // but then nothing is down and count is 0 as well.
    const int count = mapper.releaseAll();
    // The code is tested last on purpose of order: the release is attempted after an earlier
    // failure too, but a second error neither prints nor replaces the first.
    if (count > 0 && !sink.write(mapper.events(), count, lastUs, &error) && code == 0) {
        code = fail(1, error);
    }
    const std::string mended = source.readerSummary();
    if (!mended.empty()) printError("uinput", "input: " + mended);
    return code;
}

// The device first, then the recording of what it delivers.
class DeviceAndRecording : public EventSink {
  public:
    DeviceAndRecording(EventSink& device, EventSink& recording)
        : device(device), recording(recording) {}
    bool write(const TouchEvent* events, int count, std::int64_t timeUs,
               std::string* error) override {
        // The && stops at a failed device write, so a frame the device reported as failed is not
        // recorded. Both sinks get the same timeUs.
        return device.write(events, count, timeUs, error) &&
               recording.write(events, count, timeUs, error);
    }

  private:
    // Neither sink is owned; both must outlive this object.
    EventSink& device;
    EventSink& recording;
};

// A recording file: "" or "-" is standard output.
class RecordingFile {
  public:
    // Must succeed before get() is called, because the writer is created here, on the opened file.
    // An existing file at path is emptied.
    bool open(const std::string& path, RecordingFormat format, std::string* error) {
        name = path;
        file = stdout;
        if (!path.empty() && path != "-") {
            file = std::fopen(path.c_str(), "w");
            if (file == nullptr) {
                *error = "cannot write " + path + ": " + std::strerror(errno);
                return false;
            }
        }
        if (format == RecordingFormat::Libinput) {
            writer = std::make_unique<LibinputRecordWriter>(file);
        } else {
            writer = std::make_unique<EvemuWriter>(file);
        }
        return true;
    }
    // Closes a file (not standard output); false with a message if the last
    // writes failed.
    bool close(std::string* error) {
        // Standard output stays open for the rest of the process, but flushing it brings out a
        // failure of writes that were still buffered.
        if (file == nullptr || file == stdout) {
            return std::fflush(stdout) == 0 || fillError(error);
        }
        const bool closed = std::fclose(file) == 0;
        // fclose gives up the stream even when it fails, so the pointer is dropped either way and
        // cannot be closed twice.
        file = nullptr;
        return closed || fillError(error);
    }
    RecordingWriter& get() { return *writer; }

  private:
    // Returns false in every case, which lets close() write "succeeded || fillError(error)". It
    // reads errno, so call it directly after the call that failed.
    bool fillError(std::string* error) {
        *error = "cannot write " + (name.empty() || name == "-" ? "standard output" : name) + ": " +
                 std::strerror(errno);
        return false;
    }
    std::string name;
    std::FILE* file = nullptr;
    std::unique_ptr<RecordingWriter> writer;
};

// Lets a unique_ptr own what UinputDevice::describe() returns, which has to be freed with
// libevdev_free rather than delete.
struct DescriptionDeleter {
    void operator()(libevdev* dev) const { libevdev_free(dev); }
};
using Description = std::unique_ptr<libevdev, DescriptionDeleter>;

// The run with a recording of the events only.
int runDry(const UinputOptions& options, FrameSource& source, DspLib& library) {
    // Declared before the sink that receives its raw pointer, so it is destroyed after it.
    const Description description(UinputDevice::describe(options.device));
    if (!description) {
        return fail(1, "cannot describe the touch device: out of memory");
    }
    RecordingFile file;
    std::string error;
    if (!file.open(options.output, options.format, &error)) {
        return fail(1, error);
    }
    RecordingSink recording(description.get(), file.get());
    // The header has to precede the first event, so the pump starts only once it is written. The
    // node is empty because no device exists in a dry run.
    int code = file.get().writeHeader(description.get(), "", &error)
                   ? pump(source, library, recording, &file.get())
                   : fail(1, error);
    // The close runs whatever the code is. Its error counts only if nothing failed earlier and the
    // reader did not go away, since a closed pipe is a normal end here.
    if (!file.close(&error) && code == 0 && !file.get().closedByReader()) {
        code = fail(1, error);
    }
    return code;
}

// Creates the device before the recording is opened, because the recording's header names the
// device node. On an early return the destructor of device removes it.
int runDevice(const UinputOptions& options, FrameSource& source, DspLib& library) {
    UinputDevice device;
    std::string error;
    if (!device.create(options.device, &error)) {
        return fail(1, error);
    }
    const std::string node = device.devnode();
    std::printf("wren uinput: created \"%s\"%s%s\n", options.device.name.c_str(),
                node.empty() ? "" : " at ", node.c_str());
    // When standard output is a pipe it is buffered, and a script waiting for the node would not
    // see this line until the run ended.
    std::fflush(stdout);
    if (options.recordEvents.empty()) {
        const int code = pump(source, library, device);
        device.destroy();
        return code;
    }
    // A second description from the same options as the device's own, which is private to it; the
    // recording therefore states the same axes and ids.
    const Description description(UinputDevice::describe(options.device));
    RecordingFile file;
    if (!description || !file.open(options.recordEvents, options.format, &error)) {
        // If the description is null the || never tries to open the file and error is empty, hence
        // the separate message.
        return fail(1, description ? error : "cannot describe the touch device: out of memory");
    }
    RecordingSink recording(description.get(), file.get());
    DeviceAndRecording both(device, recording);
    int code = file.get().writeHeader(description.get(), node, &error) ? pump(source, library, both)
                                                                       : fail(1, error);
    device.destroy();
    if (!file.close(&error) && code == 0) {
        code = fail(1, error);
    }
    return code;
}

// Returns 0 or 2 and looks only at the options themselves, so a contradiction is reported before
// any input or device is opened.
int checkOptions(const UinputOptions& options) {
    // Each test adds 0 or 1: --input together with --capture gives 2 and none of the three gives
    // 0, and both are refused.
    const int sources =
        !options.input.empty() + !options.scenario.empty() + !options.capture.empty();
    if (sources != 1) {
        return fail(2, "give exactly one of --input PATH, --simulate SCENARIO and --capture FILE");
    }
    if (options.fast && options.capture.empty()) {
        return fail(2, "--fast only applies to --capture");
    }
    if (!options.output.empty() && !options.dryRun) {
        return fail(2, "--output only applies to --dry-run");
    }
    if (!options.recordEvents.empty() && options.dryRun) {
        return fail(2,
                    "--record-events records a real device; with --dry-run the recording goes "
                    "to --output");
    }
    const std::string& name = options.device.name;
    bool printable = !name.empty() && name.size() <= kMaxNameBytes;
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and fail the
    // test against 0x20, refusing names with accented letters.
    for (const char c : name) {
        printable = printable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    }
    if (!printable) {
        return fail(2, "--name must be 1 to " + std::to_string(kMaxNameBytes) +
                           " bytes without control characters");
    }
    return 0;
}

}  // namespace

int runUinput(const UinputOptions& options) {
    const int checked = checkOptions(options);
    if (checked != 0) {
        return checked;
    }
    std::vector<sim::MemorySetting> settings;
    std::string problem;
    if (!options.memory.resolve(&settings, &problem)) {
        return fail(2, problem);
    }
    BridgeSession session("uinput");
    session.setMemorySettings(std::move(settings));
    session.setReaderOptions(options.reading.readerOptions("uinput"));
    // Set up before a source is opened and kept until the return, so it spans both the opening and
    // the pump, which polls it.
    ShutdownSignals signals;
    // Declared after session and so destroyed before it, while the library the session provides
    // still exists.
    std::unique_ptr<FrameSource> source;
    int prepared = 0;
    if (!options.capture.empty()) {
        // The flag before the last argument asks for real-time pacing: a capture is paced unless
        // --fast is given, a scenario unless it is a dry run.
        prepared = session.openCapture(options.capture, options.frameSize, options.config,
                                       options.senseMode, !options.fast, &source);
    } else if (!options.scenario.empty()) {
        prepared = session.openScenario(options.scenario, options.frameSize, options.config,
                                        options.senseMode, !options.dryRun, &source);
    } else {
        // Only a live input replaces sense mode 0 with the bridge's default; the other two calls
        // pass the 0 on.
        prepared = session.openLive(options.input, options.frameSize, options.config,
                                    options.senseMode != 0 ? options.senseMode : kBridgeSenseMode,
                                    &source);
    }
    if (prepared != 0 || source == nullptr) {
        return prepared;  // 0 without a source: stopped before the input opened
    }
    return options.dryRun ? runDry(options, *source, session.library())
                          : runDevice(options, *source, session.library());
}

}  // namespace wren::tools
