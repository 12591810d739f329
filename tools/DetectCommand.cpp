// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren detect: finds the frame of an unknown serial touch frame.
#include "DetectCommand.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "CommandSupport.h"
#include "Commands.h"
#include "FrameReader.h"
#include "ShutdownSignals.h"
#include "StreamLayout.h"

namespace wren::tools {

namespace {

// These bound the search in findFramePeriod. kMaxFrameBytes also sets the smallest --sample-bytes,
// 3 * 256 = 768, so a sample spans at least three frames of the longest length. The failure
// message in runDetect and its 9 and 256 are written out by hand and have to change along with
// these.
constexpr int kMinFrameBytes = 9;
constexpr int kMaxFrameBytes = 256;
constexpr std::size_t kReadBytes = 4096;

int fail(int code, const std::string& message) {
    printError("detect", message);
    return code;
}

// SIGINT or SIGTERM ended the run: nothing was detected, and the output holds
// at most the frame length.
int interrupted(const char* before) {
    return fail(1, std::string("interrupted before ") + before + " was found");
}

// The stream after the first look: bytes not yet cut into frames.
class FrameCutter {
  public:
    // The reader is held by reference, so it must outlive the cutter and stay open while next is
    // in use. Call startAt before hold: hold applies the skip to the bytes it receives.
    FrameCutter(FrameReader& reader, int frameBytes) : reader(reader), size(frameBytes) {
        buffer.resize(kReadBytes);
    }
    // Drops bytes until the stream offset is phase modulo the frame length.
    void startAt(std::size_t streamOffset, int phase) {
        const auto p = static_cast<std::size_t>(size);
        // Adding p before the subtraction keeps the unsigned value from wrapping below zero. With
        // p = 10, phase = 3 and streamOffset = 25 this gives (3 + 10 - 5) % 10 = 8, and byte 25 +
        // 8 = 33 is 3 modulo 10. The phase must not be negative.
        skip = (static_cast<std::size_t>(phase) + p - streamOffset % p) % p;
    }
    void hold(const unsigned char* bytes, std::size_t count) {
        held.insert(held.end(), bytes, bytes + count);
        drop();
    }
    // The next whole frame; false at the end of the input.
    bool next(std::vector<unsigned char>* frame, std::string* error) {
        // A read may bring less than a frame or several of them. The loop gathers until one is
        // whole, and the surplus stays in held for the following calls.
        while (held.size() < static_cast<std::size_t>(size)) {
            std::size_t count = 0;
            // Status::Frame from readSome means that some bytes came, not a whole frame. At a
            // plain end or a stop error is left untouched, which is how runDetect tells an ended
            // input from a failed read.
            if (reader.readSome(buffer.data(), buffer.size(), &count, error) !=
                FrameReader::Status::Frame)
                return false;
            hold(buffer.data(), count);
        }
        frame->assign(held.begin(), held.begin() + size);
        held.erase(held.begin(), held.begin() + size);
        return true;
    }

  private:
    // The skip can be longer than what is held. With skip = 8 and 5 bytes held, all 5 go and the
    // remaining 3 are taken from the next bytes that hold receives.
    void drop() {
        const std::size_t n = std::min(skip, held.size());
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
        skip -= n;
    }
    FrameReader& reader;
    int size;
    std::vector<unsigned char> buffer;
    std::vector<unsigned char> held;
    std::size_t skip = 0;
};

// Feeds frames to the recorder until push reports a finished slide, then hands over the positions
// that moved and readies the recorder for the next one. The cutter keeps its place between calls,
// so the second slide goes on with the frame right after the first slide's last.
bool recordSlide(FrameCutter& frames, SlideRecorder& recorder, std::vector<int>* moving,
                 std::string* error) {
    std::vector<unsigned char> frame;
    while (frames.next(&frame, error)) {
        if (recorder.push(frame.data())) {
            *moving = recorder.movingPositions();
            recorder.nextSlide();
            return true;
        }
    }
    return false;
}

}  // namespace

int runDetect(const DetectOptions& options, std::FILE* out, std::FILE* prompts) {
    // This comes before reader.open, which can block on a FIFO until a writer appears; the stop
    // flag is what ends that wait.
    ShutdownSignals signals;
    FrameReader reader;
    FrameReader::Options readerOptions = options.reading.readerOptions("detect");
    // The period, the gaps and the phase are all counted from the first byte read. A reconnect
    // would join bytes from before and after a hang-up into one sample and break that count, so a
    // hang-up has to end the input instead.
    readerOptions.resync = FrameReader::Resync::Off;
    readerOptions.reconnect = false;
    reader.setOptions(readerOptions);
    reader.setStopFlag(ShutdownSignals::flag());
    std::string error;
    // The frame length is not known yet, and open refuses a size of zero or less. The 1 has no
    // effect on the data, because readSome hands out bytes without passing them through the frame
    // stream.
    if (!reader.open(options.input, 1, &error)) {
        return ShutdownSignals::requested() ? interrupted("the frame length") : fail(1, error);
    }

    // The first look: raw bytes and the pauses between the reads that brought them.
    std::vector<unsigned char> bytes;
    std::vector<StreamChunk> chunks;
    std::vector<unsigned char> buffer(kReadBytes);
    // The pause stored with the first chunk runs from here, so it holds the wait for the first
    // byte rather than a pause between two reads.
    auto last = std::chrono::steady_clock::now();
    std::fprintf(prompts, "wren detect: reading %ld bytes from %s; keep the screen untouched\n",
                 options.sampleBytes, options.input.c_str());
    // The last read may overshoot sampleBytes by up to 4095 bytes. They are kept, since the whole
    // sample goes to the cutter later on.
    while (static_cast<long>(bytes.size()) < options.sampleBytes) {
        std::size_t count = 0;
        const FrameReader::Status status =
            reader.readSome(buffer.data(), buffer.size(), &count, &error);
        if (status != FrameReader::Status::Frame) {
            // readSome returns End both for a stop request and for a real end of input, so the
            // flag is looked at first.
            if (ShutdownSignals::requested()) return interrupted("the frame length");
            return fail(1, status == FrameReader::Status::End
                               ? "the input ended after " + std::to_string(bytes.size()) +
                                     " bytes, before a frame length could be found"
                               : error);
        }
        const auto now = std::chrono::steady_clock::now();
        // The offset is that of the chunk's first byte, so it must be taken before the insert
        // below. Reads of 64 and then 32 bytes give the offsets 0 and 64.
        chunks.push_back(
            {bytes.size(),
             std::chrono::duration_cast<std::chrono::microseconds>(now - last).count()});
        last = now;
        bytes.insert(bytes.end(), buffer.begin(),
                     buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
    double difference = 0.0;
    const int period = findFramePeriod(bytes, kMinFrameBytes, kMaxFrameBytes, &difference);
    // A period of 0 means that none was found; it must not get past here, because FrameCutter
    // takes remainders by it.
    if (period == 0) {
        return fail(1, "no frame length found in " + std::to_string(bytes.size()) +
                           " bytes: the readings do not repeat at any length from 9 to 256 bytes "
                           "(wrong speed or framing? an idle device?)");
    }
    const GapInfo gaps = findFrameGaps(chunks, period);
    std::fprintf(prompts, "wren detect: frames of %d bytes (readings repeat within %.1f counts)",
                 period, difference);
    if (gaps.found)
        std::fprintf(prompts, "; the device pauses at least %lld us between frames",
                     static_cast<long long>(gaps.shortestUs));
    std::fprintf(prompts, "\n");
    std::fprintf(out, "# frame-bytes %d\n", period);
    // Half the shortest pause leaves a margin for pauses that measure shorter: 5000 us gives 2500.
    // A pause below 2 us would halve to 0, which FrameReader treats as no gap check, so no line is
    // printed.
    if (gaps.found && gaps.shortestUs >= 2)
        std::fprintf(out, "# frame-gap-us %lld\n", static_cast<long long>(gaps.shortestUs / 2));
    // The frame length goes out before the wait for the slides, and it stays in the output even if
    // they fail.
    std::fflush(out);
    if (options.frameOnly) return 0;

    FrameCutter frames(reader, period);
    // The sample starts at stream offset 0, so the skip equals the phase, or 0 when it is a whole
    // period. Without gaps the cuts start at the first byte, perhaps in the middle of a device
    // frame; matchLayout is passed gaps.found and reports the start it settles on as layout.phase.
    frames.startAt(0, gaps.found ? gaps.phase : 0);
    // The sample goes in ahead of any new read, so a frame cut off at its end is completed by the
    // next bytes. The recorder also sees these untouched frames before the first slide.
    frames.hold(bytes.data(), bytes.size());
    SlideRecorder recorder(period);
    const char* edges[2][2] = {{"top", "the left corner to the right corner"},
                               {"left", "the top corner to the bottom corner"}};
    // Index 0 is the slide along the top edge and index 1 the one along the left, matching the
    // rows of edges and the argument order of matchLayout.
    std::vector<int> slides[2];
    for (int e = 0; e < 2; ++e) {
        std::fprintf(prompts,
                     "wren detect: slide one finger slowly along the %s edge of the screen, from "
                     "%s (about 3 s), then lift it\n",
                     edges[e][0], edges[e][1]);
        std::fflush(prompts);
        if (!recordSlide(frames, recorder, &slides[e], &error)) {
            if (ShutdownSignals::requested()) return interrupted("the layout");
            return fail(1, error.empty() ? "the input ended before the slide along the " +
                                               std::string(edges[e][0]) + " edge"
                                         : error);
        }
    }
    // The three checks that follow each return before MaxSize and the splits are printed, so on
    // failure the output holds no settings, just the frame lines.
    const DetectedLayout layout = matchLayout(period, slides[0], slides[1], gaps.found, 0);
    if (!layout.found) {
        return fail(1, "the slides do not show two sensor lines (moved " +
                           std::to_string(slides[0].size()) + " and " +
                           std::to_string(slides[1].size()) +
                           " samples); slide along the whole edge, pressing evenly");
    }
    if (layout.ambiguous) {
        return fail(1, "the slides fit more than one layout (best: MaxSize " +
                           std::to_string(layout.maxSize) + ", " + layout.describe() +
                           "); give --frame-gap-us if the device pauses between frames, or "
                           "slide again more slowly");
    }
    if (!layout.tailReversed) {
        return fail(1, "line A's last segment runs forwards (" + layout.describe() +
                           "); the library reads it backwards, so this frame needs its last "
                           "segment reversed before the library");
    }
    const std::string where = layout.phase != 0 ? " (frames start " + std::to_string(layout.phase) +
                                                      " bytes into the stream as it was read)"
                                                : std::string();
    std::fprintf(prompts, "wren detect: %s%s\n", layout.describe().c_str(), where.c_str());
    std::fprintf(out, "MaxSize=%d\nSplit0=%d\nSplit1=%d\n", layout.maxSize, layout.split0,
                 layout.split1);
    // Uses the same condition and the same halving as the frame-gap-us line above, so that the
    // suggested command and the output agree.
    const std::string gapOption = gaps.found && gaps.shortestUs >= 2
                                      ? " --frame-gap-us " + std::to_string(gaps.shortestUs / 2)
                                      : std::string();
    std::fprintf(prompts, "wren detect: use it with: wren uinput --input %s --frame-size %d%s\n",
                 options.input.c_str(), period, gapOption.c_str());
    return 0;
}

void registerDetectCommands(CLI::App& app, SubcommandList& commands) {
    // CLI11 keeps references to these fields and writes them during the parse, after this function
    // has returned. The copy of the shared pointer in the callback below keeps them alive until
    // the run.
    auto options = std::make_shared<DetectOptions>();
    CLI::App* sub = app.add_subcommand(
        "detect", "Find the frame length and split of an unknown touch frame from its stream");
    sub->footer(
        "Reads the raw stream with the screen untouched and finds the frame length from the\n"
        "period of the readings (and the device's pauses between frames, where it has them);\n"
        "then asks for one slow slide along the top edge and one along the left edge and finds\n"
        "which samples form line A's two segments and line B. Prints MaxSize, Split0 and Split1\n"
        "as lines of the settings file on standard output; what it found goes to standard\n"
        "error.\n");
    sub->add_option("--input", options->input, "Device node, FIFO, file, or - for standard input")
        ->required();
    sub->add_option("--sample-bytes", options->sampleBytes,
                    "Bytes to read before judging the frame length")
        ->capture_default_str()
        ->check(CLI::Range(3L * kMaxFrameBytes, 10000000L));
    sub->add_flag("--frame-only", options->frameOnly,
                  "Stop after the frame length: no slides, no split");
    sub->add_option("--baud", options->reading.baud,
                    "Serial speed when the input is a tty (default: keep the port's speed)");
    sub->add_option("--parity", options->reading.parity, "Serial parity: none, even or odd")
        ->capture_default_str()
        ->check(CLI::IsMember({"none", "even", "odd"}));
    sub->add_option("--stop-bits", options->reading.stopBits, "Serial stop bits: 1 or 2")
        ->capture_default_str()
        ->check(CLI::IsMember({1, 2}));
    // Settings go to stdout and prompts to stderr, so the output can be redirected into a settings
    // file while the user still sees what to do.
    commands.push_back({sub, [options] { return runDetect(*options, stdout, stderr); }});
}

}  // namespace wren::tools
