// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "DspLib.h"
#include "FakeClock.h"
#include "FrameBuilder.h"
#include "dspOutData.h"

// Runs frames through DspLib::process at a fixed frame rate on a test clock,
// for end-to-end tests. Owns a FakeClock (so a test using a FrameFeeder must
// not install another) and advances it by one frame period before each frame.
//
// The frame layout must be the one the library uses: when the library is not
// built yet, the constructor stores the layout's MaxSize, Split0 and Split1 in
// the settings store so that the library starts with it; once it is built
// only the splits are stored (they are read every frame), and the frame size
// in force stays the library's.
class FrameFeeder {
  public:
    // Shapes the two lines of frame `index` (counted from 0 within one run).
    using Scene =
        std::function<void(int index, wren::sim::LineSignal& lineA, wren::sim::LineSignal& lineB)>;

    explicit FrameFeeder(wren::sim::FrameLayout layout = {}, int framesPerSecond = 100);

    DspLib& lib() { return *library; }
    FakeClock& clock() { return testClock; }
    const wren::sim::FrameBuilder& builder() const { return frameBuilder; }
    // Frames processed by this feeder.
    std::int64_t frames() const { return frameCount; }

    // One frame of these lines; returns the library's output record.
    dspOutData frame(const wren::sim::LineSignal& lineA, const wren::sim::LineSignal& lineB);
    // n frames of the same lines; returns the output of each.
    std::vector<dspOutData> run(int n, const wren::sim::LineSignal& lineA,
                                const wren::sim::LineSignal& lineB);
    // n frames, each shaped by scene from copies of the given lines.
    std::vector<dspOutData> run(int n, const wren::sim::LineSignal& lineA,
                                const wren::sim::LineSignal& lineB, const Scene& scene);
    // Frames of these lines until the library has run a slow poll (which
    // publishes framesPerPoll), at most maxFrames. True when a poll came; the
    // output of every frame run, the poll frame last, goes to outputs when
    // given. Uses framesPerPoll = -1 as a marker between polls: the stages
    // read it only inside a poll, after it has been rewritten.
    bool runUntilPoll(const wren::sim::LineSignal& lineA, const wren::sim::LineSignal& lineB,
                      std::vector<dspOutData>* outputs = nullptr, int maxFrames = 1000);

  private:
    FakeClock testClock;
    wren::sim::FrameBuilder frameBuilder;
    DspLib* library = nullptr;
    std::int64_t periodUs = 10000;  // one frame period
    std::int64_t frameCount = 0;
};
