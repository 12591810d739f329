// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Frame alignment recovered from the readings: one lost or extra byte at
// several places in a frame, with a finger down and without; the stream is
// fed in odd-sized pieces, as a serial port delivers it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DspLib.h"
#include "FakeClock.h"
#include "FrameStream.h"
#include "FrameSync.h"
#include "Memory.h"
#include "ScenarioLibrary.h"
#include "Simulator.h"
#include "dspOutData.h"

using wren::tools::FrameStream;

namespace {

using Frame = std::vector<unsigned char>;

std::vector<Frame> simulatedFrames(const std::string& scenarioName, int frameSize, int split0,
                                   int split1, int count) {
    wren::sim::Scenario scenario;
    EXPECT_TRUE(wren::sim::ScenarioLibrary::find(scenarioName, &scenario));
    wren::sim::SimulatorOptions options;
    options.frame = {frameSize, split0, split1};
    wren::sim::Simulator simulator(scenario, options);
    std::vector<Frame> frames;
    wren::sim::CaptureFrame frame;
    while (static_cast<int>(frames.size()) < count && simulator.next(&frame))
        frames.push_back(frame.bytes);
    return frames;
}

// A delivered frame and the frame of the clean stream it came from.
struct Delivered {
    Frame bytes;
    int source = -1;  // index of the clean frame that supplied its first byte
};

struct SlipRun {
    std::vector<Delivered> frames;
    long resyncs = 0;
};

// The frames concatenated, with one byte lost or one extra byte at
// (slipFrame, slipByte), fed to a FrameStream in pieces of 1..29 bytes.
SlipRun runWithSlip(const std::vector<Frame>& clean, int slipFrame, int slipByte, bool lose) {
    const int size = static_cast<int>(clean[0].size());
    std::vector<unsigned char> stream;
    std::vector<int> sourceOf;  // clean frame index of each stream byte (-1 inserted)
    for (int f = 0; f < static_cast<int>(clean.size()); ++f) {
        for (int b = 0; b < size; ++b) {
            if (f == slipFrame && b == slipByte) {
                if (lose) continue;
                stream.push_back(0x5a);
                sourceOf.push_back(-1);
            }
            stream.push_back(clean[f][b]);
            sourceOf.push_back(f);
        }
    }
    FrameStream frames(size, true);
    SlipRun run;
    Frame out(static_cast<std::size_t>(size));
    std::size_t at = 0;
    std::size_t consumed = 0;  // stream offset of the first byte held by the FrameStream
    int piece = 1;
    while (at < stream.size()) {
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(piece), stream.size() - at);
        frames.push(stream.data() + at, n);
        at += n;
        piece = piece % 29 + 7;
        while (frames.pop(out.data())) {
            // Where this frame started in the stream: before what is still held.
            consumed = at - frames.partialBytes() - static_cast<std::size_t>(size);
            int source = sourceOf[consumed];
            if (source < 0) source = sourceOf[consumed + 1];
            run.frames.push_back({out, source});
        }
    }
    run.resyncs = frames.resyncs();
    return run;
}

struct SlipCase {
    int frameSize;  // MaxSize; the device sends DspLib::requiredBufferSize of it per frame
    int split0, split1;
    const char* scenario;  // "hold" and "two-held": fingers down from 4 s (frame 400) on
    int slipFrame;
    int slipByte;  // 0 .. bytes - 1; negative counts from the end
    bool lose;
};

void PrintTo(const SlipCase& c, std::ostream* out) {
    *out << c.frameSize << "/" << c.split0 << "/" << c.split1 << " " << c.scenario << " frame "
         << c.slipFrame << " byte " << c.slipByte << (c.lose ? " lost" : " extra");
}

std::string caseName(const testing::TestParamInfo<SlipCase>& info) {
    const SlipCase& c = info.param;
    std::string finger = c.slipFrame < 400                   ? "NoFinger"
                         : std::string(c.scenario) == "hold" ? "OneFinger"
                                                             : "TwoFingers";
    return "Size" + std::to_string(c.frameSize) + (c.lose ? "Lost" : "Extra") + "ByteAt" +
           (c.slipByte < 0 ? "End" + std::to_string(-c.slipByte) : std::to_string(c.slipByte)) +
           finger;
}

// Whether the library reports any touch for these frames, 100 per second on
// a test clock; the library starts with the given layout.
bool libraryReportsTouch(const std::vector<Frame>& frames, int frameSize, int split0, int split1) {
    Memory* memory = Memory::getInstance();
    memory->MaxSize = frameSize;
    memory->Split0 = split0;
    memory->Split1 = split1;
    FakeClock clock;
    DspLib* lib = DspLib::getInstance();
    bool touched = false;
    for (Frame frame : frames) {
        clock.advanceMs(10);
        const dspOutData out = lib->process(frame.data(), static_cast<int>(frame.size()));
        touched = touched || out.state1 != 0 || out.state2 != 0 || out.touchCount != 0;
    }
    return touched;
}

class FrameSyncSlip : public testing::TestWithParam<SlipCase> {};

// The alignment target: no frame made of bytes from two frames is handed on
// (but one whose last two bytes slipped where the data cannot show it), no
// touch comes out of the library where no finger was, and from the tenth
// frame after the slip on every clean frame is handed on unchanged, in order.
TEST_P(FrameSyncSlip, RealignsWithinTenFramesAndHandsOnNoMixedFrame) {
    const SlipCase& c = GetParam();
    const int kSize = DspLib::requiredBufferSize(c.frameSize);
    const std::vector<Frame> clean =
        simulatedFrames(c.scenario, c.frameSize, c.split0, c.split1, c.slipFrame + 60);
    ASSERT_EQ(static_cast<int>(clean.size()), c.slipFrame + 60);
    const int slipByte = c.slipByte < 0 ? kSize + c.slipByte : c.slipByte;
    const SlipRun run = runWithSlip(clean, c.slipFrame, slipByte, c.lose);

    EXPECT_EQ(run.resyncs, 1);
    int lastSource = -1;
    std::vector<bool> seen(clean.size(), false);
    for (const Delivered& d : run.frames) {
        ASSERT_GE(d.source, 0);
        EXPECT_GT(d.source, lastSource) << "frames out of order";
        lastSource = d.source;
        seen[static_cast<std::size_t>(d.source)] = true;
        const Frame& want = clean[static_cast<std::size_t>(d.source)];
        int differing = 0;
        int firstDiffering = kSize;
        for (int b = kSize - 1; b >= 0; --b) {
            if (d.bytes[b] != want[b]) {
                ++differing;
                firstDiffering = b;
            }
        }
        // The one frame the data cannot show: a slip in its last two bytes
        // where no background tells (an extra byte of any value at the very
        // end; two fingers covering the end of a small frame).
        const bool tailOnly =
            d.source == c.slipFrame && slipByte >= kSize - 2 && firstDiffering >= kSize - 2;
        EXPECT_TRUE(differing == 0 || tailOnly)
            << "frame from clean frame " << d.source << " differs in " << differing << " bytes";
    }
    for (int f = 0; f < static_cast<int>(clean.size()); ++f) {
        if (f < c.slipFrame || f > c.slipFrame + 10) {
            EXPECT_TRUE(seen[static_cast<std::size_t>(f)]) << "clean frame " << f << " missing";
        }
    }
    if (c.slipFrame < 400) {
        std::vector<Frame> handedOn;
        for (const Delivered& d : run.frames) handedOn.push_back(d.bytes);
        EXPECT_FALSE(libraryReportsTouch(handedOn, c.frameSize, c.split0, c.split1));
    }
}

std::vector<SlipCase> slipCases() {
    struct Layout {
        int size, split0, split1;
    };
    std::vector<SlipCase> cases;
    for (const Layout& l : {Layout{64, 20, 24}, Layout{16, 6, 6}, Layout{128, 40, 48}}) {
        for (const char* scenario : {"hold", "two-held"}) {
            for (int frame : {120, 520}) {
                if (frame == 120 && std::string(scenario) != "hold") continue;
                for (int byte : {0, 1, 31 % l.size, -3, -2, -1})
                    for (bool lose : {true, false})
                        cases.push_back({l.size, l.split0, l.split1, scenario, frame, byte, lose});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DropsAndInserts, FrameSyncSlip, testing::ValuesIn(slipCases()), caseName);

// A clean stream is never realigned, and it keeps its frames, finger or
// not, whatever the frame layout: only a rare frame whose last bytes look
// as if they slipped (a finger edge moving onto them) may be held back.
TEST(FrameSync, CleanStreamsPassUnchanged) {
    struct Layout {
        int size, split0, split1;
    };
    for (const Layout& l : {Layout{64, 20, 24}, Layout{16, 6, 6}, Layout{40, 14, 12},
                            Layout{128, 40, 48}, Layout{56, 18, 20}}) {
        SCOPED_TRACE(l.size);
        for (const char* name : {"hold", "two-held", "drag", "pinch"}) {
            SCOPED_TRACE(name);
            const std::vector<Frame> clean = simulatedFrames(name, l.size, l.split0, l.split1, 900);
            const SlipRun run = runWithSlip(clean, -1, -1, true);
            EXPECT_EQ(run.resyncs, 0);
            EXPECT_GE(run.frames.size() * 100, clean.size() * 99);
            for (const Delivered& d : run.frames)
                ASSERT_EQ(d.bytes, clean[static_cast<std::size_t>(d.source)])
                    << "frame " << d.source;
        }
    }
}

// Data with no steady background (random bytes) and a background that is the
// same for every sample give FrameSync nothing to go on: it must pass them
// through, not drop frames.
TEST(FrameSync, StreamsWithoutAFingerprintPassThrough) {
    std::vector<Frame> random(300, Frame(32));
    std::uint32_t state = 12345;
    for (Frame& f : random)
        for (unsigned char& b : f)
            b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    std::vector<Frame> flat(300, Frame(32, 77));
    for (const auto* frames : {&random, &flat}) {
        const SlipRun run = runWithSlip(*frames, 150, 5, true);
        EXPECT_EQ(run.resyncs, 0);
        EXPECT_EQ(run.frames.size(), frames->size() - 1);
    }
}

// An idle gap part way through a frame drops the part and counts a resync.
TEST(FrameStream, GapDropsAPartialFrame) {
    FrameStream frames(8, false);
    const unsigned char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned char out[8] = {};
    frames.push(bytes, 5);
    frames.gap();
    frames.push(bytes + 4, 8);
    ASSERT_TRUE(frames.pop(out));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[7], 12);
    EXPECT_EQ(frames.resyncs(), 1);
    frames.gap();  // between frames: nothing held, nothing to count
    EXPECT_EQ(frames.resyncs(), 1);
}

}  // namespace
