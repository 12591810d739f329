// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BenchWorkload.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DspLib.h"
#include "FrameClock.h"
#include "GaussianNoise.h"
#include "Memory.h"
#include "MemoryFields.h"
#include "ScratchDir.h"

namespace wren::bench {

using wren::sim::applyMemorySettings;
using wren::sim::Bump;
using wren::sim::FrameBuilder;
using wren::sim::FrameLayout;
using wren::sim::GaussianNoise;
using wren::sim::LineSignal;
using wren::sim::MemoryField;
using wren::sim::memoryFields;
using wren::sim::MemorySetting;
using wren::sim::resolveMemorySettings;

namespace {

// Synthesises sensor frames ahead of time, then replays them through the library's process-wide
// singletons on a clock moved by hand, so a measured frame costs a copy, a clock step and
// process(), not signal generation. startLibrary() has to come first: it puts the settings path,
// the clock and the frame split in place before DspLib is fetched. useProfile() and then
// configure() follow, and runFrame() after them, once per frame. Store, library, clock and work
// buffer are shared by the whole process, so workloads run one after another.
constexpr double kNoiseCounts = 0.6;  // sensor noise, standard deviation in counts
constexpr double kWobble = 0.004;     // finger wobble, line units
constexpr double kWidth = 3.0;        // finger FWHM in samples
// 8 x 150 = 1200 frames, about 16 s on the bench clock.
constexpr int kSettleFrames = 8 * BenchClock::kFramesPerPoll;

// runFrame() copies bufferSize bytes here, so a frame size above 256 needs a larger array.
unsigned char workBuffer[256] = {};

LineSignal noisyLine(GaussianNoise& noise, int n) {
    LineSignal line;
    line.perPixelOffset.resize(static_cast<std::size_t>(n));
    for (double& offset : line.perPixelOffset) offset = kNoiseCounts * noise.next();
    return line;
}

}  // namespace

FrameLayout layoutFor(int frameSize) {
    FrameLayout layout;
    layout.frameSize = frameSize;
    switch (frameSize) {
        case 16:
            layout.split0 = 4;
            layout.split1 = 8;
            break;
        case 40:
            // Plain scaling would give 12/15 here, since 40 * 24 / 64 is 15.
            layout.split0 = 12;
            layout.split1 = 16;
            break;
        case 128:
            layout.split0 = 40;
            layout.split1 = 48;
            break;
        case 256:
            // Scaling would give 80/96 and a line A of 160 samples, over the 128-sample limit.
            layout.split0 = 64;
            layout.split1 = 128;
            break;
        default:
            // 20/24 scaled to the frame.
            layout.split0 = frameSize * 20 / 64;
            // Multiplied before dividing, because 24 / 64 alone is 0 in integers.
            layout.split1 = frameSize * 24 / 64;
            break;
    }
    return layout;
}

namespace {

wren::sim::FrameClock& benchClock() {
    static wren::sim::FrameClock clock(wren::sim::FrameClock::kSessionStartUs);
    return clock;
}

}  // namespace

void BenchClock::install() {
    // The first call constructs the static clock, which is all that installing takes; later calls
    // change nothing.
    benchClock();
}

void BenchClock::advance() {
    benchClock().advanceUs(kFramePeriodUs);
}

namespace {

// Removed, with what the benchmarks left in it, when the process ends.
wren::sim::ScratchDir settingsDirectory;

}  // namespace

std::string useTemporarySettings() {
    // A path that is already set marks an earlier call, so the store is not pointed elsewhere
    // midway.
    if (!settingsDirectory.path().empty()) return settingsDirectory.path();
    std::string error;
    if (!settingsDirectory.create(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    // Static, so the characters handed over as a bare pointer outlive this call.
    static const std::string settingsPath = settingsDirectory.file("wrenconfig.ini");
    Memory::setFilePath(settingsPath.c_str());
    return settingsDirectory.path();
}

FrameCycle::FrameCycle(int frameSize, int touches, std::uint64_t seed)
    : size(frameSize), fingers(touches) {
    const FrameBuilder builder(layoutFor(frameSize));
    const int lengthA = builder.layout().lineALength();
    const int lengthB = builder.layout().lineBLength();
    GaussianNoise noise(seed);
    for (int v = 0; v < kTouchVariants; ++v) {
        LineSignal a = noisyLine(noise, lengthA);
        LineSignal b = noisyLine(noise, lengthB);
        // One full sine turn over the 200 variants, so variant 199 runs on smoothly into 0. At v =
        // 50 the wobble peaks at 0.004: the first finger is then at a 0.304, b 0.346.
        const double wobble = kWobble * std::sin(2.0 * M_PI * v / kTouchVariants);
        if (touches >= 1) {
            a.bumps.push_back(Bump{0.30 + wobble, 60.0, kWidth});
            b.bumps.push_back(Bump{0.35 - wobble, 60.0, kWidth});
        }
        // The tests add up: two touches get both bumps on each line, and a higher count still gets
        // two.
        if (touches >= 2) {
            a.bumps.push_back(Bump{0.70 - wobble, 40.0, kWidth});
            b.bumps.push_back(Bump{0.70 + wobble, 40.0, kWidth});
        }
        touched.push_back(builder.build(a, b));
    }
    for (int v = 0; v < kBlankVariants; ++v) {
        blank.push_back(builder.build(noisyLine(noise, lengthA), noisyLine(noise, lengthB)));
    }
}

// The pointer refers to storage this object owns, so it must not outlive the FrameCycle.
const unsigned char* FrameCycle::frame(std::int64_t index) const {
    // Phases 0 to 3679 are touched and 3680 to 3999 lifted; index 4000 starts again at variant 0.
    const std::int64_t phase = index % kCycleFrames;
    if (fingers == 0 || phase >= kCycleFrames - kLiftFrames) return blankFrame(index);
    return touched[static_cast<std::size_t>(phase % kTouchVariants)].data();
}

const unsigned char* FrameCycle::blankFrame(std::int64_t index) const {
    return blank[static_cast<std::size_t>(index % kBlankVariants)].data();
}

bool startLibrary(int frameSize) {
    useTemporarySettings();
    BenchClock::install();
    const FrameLayout layout = layoutFor(frameSize);
    Memory* memory = Memory::getInstance();
    memory->MaxSize = frameSize;
    memory->Split0 = layout.split0;
    memory->Split1 = layout.split1;
    return DspLib::getInstance()->GetFrameSize() == frameSize;
}

void useProfile(const char* profile) {
    Memory* memory = Memory::getInstance();
    // Resetting first keeps values of an earlier profile from surviving in fields the new one does
    // not name.
    for (const MemoryField& field : memoryFields()) {
        MemorySetting reset;
        reset.field = &field;
        reset.value = field.defaultValue;
        reset.apply(*memory);
    }
    std::vector<MemorySetting> settings;
    std::string error;
    // An unknown profile ends the run, so no figures are printed under its name with default
    // settings.
    if (!resolveMemorySettings(profile, {}, &settings, &error)) {
        std::fprintf(stderr, "wren_bench: %s\n", error.c_str());
        std::exit(2);
    }
    applyMemorySettings(settings, *memory);
}

void configure(int senseMode) {
    Memory::getInstance()->senseMode = senseMode;
    // Zero touches, and a seed other than the default 1, so settling uses different noise from a
    // default-seeded cycle.
    const FrameCycle settle(DspLib::getInstance()->GetFrameSize(), 0, 99);
    for (int i = 0; i < kSettleFrames; ++i) runFrame(settle.blankFrame(i), settle.bufferSize());
}

dspOutData runFrame(const unsigned char* frame, int bufferSize) {
    // process() may reorder its input, and the prebuilt frames are replayed many times, so it gets
    // a copy.
    std::memcpy(workBuffer, frame, static_cast<std::size_t>(bufferSize));
    BenchClock::advance();
    return DspLib::getInstance()->process(workBuffer, bufferSize);
}

}  // namespace wren::bench
