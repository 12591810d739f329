// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameFeeder.h"

#include "Memory.h"

using wren::sim::FrameLayout;
using wren::sim::LineSignal;

// Builds frames from two line signals and passes them to the library on a test clock. Both run
// variants and runUntilPoll go through frame, so the clock and the frame count advance together.
// The constructor writes the layout to Memory before it fetches the library, because the frame
// size counts only when the library is first built.
FrameFeeder::FrameFeeder(FrameLayout layout, int framesPerSecond)
    : frameBuilder(layout), periodUs(framesPerSecond > 0 ? 1000000 / framesPerSecond : 10000) {
    Memory* memory = Memory::getInstance();
    if (DspLib::instance == nullptr) memory->MaxSize = layout.frameSize;
    memory->Split0 = layout.split0;
    memory->Split1 = layout.split1;
    library = DspLib::getInstance();
}

dspOutData FrameFeeder::frame(const LineSignal& lineA, const LineSignal& lineB) {
    // At 100 frames per second the period is 1000000 / 100 = 10000 microseconds, which is also the
    // fallback for a rate of zero or less.
    testClock.advanceUs(periodUs);
    std::vector<unsigned char> bytes = frameBuilder.build(lineA, lineB);
    ++frameCount;
    return library->process(bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<dspOutData> FrameFeeder::run(int n, const LineSignal& lineA, const LineSignal& lineB) {
    std::vector<dspOutData> outputs;
    for (int i = 0; i < n; ++i) outputs.push_back(frame(lineA, lineB));
    return outputs;
}

std::vector<dspOutData> FrameFeeder::run(int n, const LineSignal& lineA, const LineSignal& lineB,
                                         const Scene& scene) {
    std::vector<dspOutData> outputs;
    for (int i = 0; i < n; ++i) {
        // Fresh copies for each index, so a scene's changes do not build up.
        LineSignal a = lineA;
        LineSignal b = lineB;
        scene(i, a, b);
        outputs.push_back(frame(a, b));
    }
    return outputs;
}

bool FrameFeeder::runUntilPoll(const LineSignal& lineA, const LineSignal& lineB,
                               std::vector<dspOutData>* outputs, int maxFrames) {
    Memory* memory = Memory::getInstance();
    memory->framesPerPoll = -1;
    for (int i = 0; i < maxFrames; ++i) {
        const dspOutData out = frame(lineA, lineB);
        if (outputs != nullptr) outputs->push_back(out);
        if (memory->framesPerPoll != -1) return true;
    }
    return false;
}
