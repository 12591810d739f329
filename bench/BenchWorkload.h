// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrameBuilder.h"
#include "dspOutData.h"

// The frames the benchmarks and the instruction-count driver feed to the
// library, and the settings and clock they run under. Shared so that the
// wall-clock figures and the instruction counts describe the same work.
namespace wren::bench {

// Frame sizes measured, and the layout used for each: line A gets about 5/8
// of the samples and line B the rest, as in the default 64-byte layout
// (20/24), both lines at most 128 samples (the longest line the chain filters).
//   16 -> 4/8   (A 8,   B 8)      40 -> 12/16 (A 24, B 16)
//   64 -> 20/24 (A 40,  B 24)    128 -> 40/48 (A 80, B 48)
//  256 -> 64/128 (A 128, B 128)
wren::sim::FrameLayout layoutFor(int frameSize);

// The library's slow clock in the benchmarks: wall-clock microseconds that
// move only when advance() is called, one frame period per frame, so that
// slow polls come every kFramesPerPoll frames whatever the machine's speed.
class BenchClock {
  public:
    // 13.4 ms per frame: a slow tick every 75 frames (first frame more than
    // 1000 ms after the last), a slow poll every 150 frames.
    static constexpr std::int64_t kFramePeriodUs = 13400;
    static constexpr int kFramesPerPoll = 150;

    // Makes this clock the library's time source.
    static void install();
    static void advance();
};

// Points the settings store at a file in a fresh temporary directory (never
// /etc), removed at exit, and returns the directory; later calls return the
// same one. Call before DspLib::getInstance().
std::string useTemporarySettings();

// A repeating sequence of frames: the chosen number of fingers resting (with
// a small wobble and sensor noise) for most of the cycle, then lifted for
// kLiftFrames. The lift lets every pixel's baseline (the lowest mean of the
// last 30 poll periods) see a touch-free period, so a resting finger is never
// absorbed into the background however long a benchmark runs.
//
// Fingers: 1 at (a 0.30, b 0.35), 60 counts; 2 at (a 0.70, b 0.70), 40 counts.
// Their strengths differ on both lines so the strongest peak of line A pairs
// with the strongest of line B.
class FrameCycle {
  public:
    static constexpr int kCycleFrames = 4000;
    static constexpr int kLiftFrames = 320;  // over two poll periods: one whole period untouched
    static constexpr int kTouchVariants = 200;
    static constexpr int kBlankVariants = 40;

    FrameCycle(int frameSize, int touches, std::uint64_t seed = 1);

    int frameSize() const { return size; }
    int bufferSize() const { return static_cast<int>(blank.front().size()); }
    int touches() const { return fingers; }
    // Frame bytes for frame index (any index; the cycle repeats).
    const unsigned char* frame(std::int64_t index) const;
    // A touch-free frame (noise only).
    const unsigned char* blankFrame(std::int64_t index) const;

  private:
    int size = 0;
    int fingers = 0;
    std::vector<std::vector<unsigned char>> touched;
    std::vector<std::vector<unsigned char>> blank;
};

// Starts the library for frames of frameSize bytes: temporary settings,
// BenchClock, the layout of layoutFor() in the store, then
// DspLib::getInstance(). The frame size is fixed for the life of the process
// (setConfig carries it in a signed byte, so 128 and 256 can only come from
// the settings at start-up). False if the library did not take the size.
bool startLibrary(int frameSize);

// Sets senseMode and runs touch-free frames until the slow polls have taken
// it up, every pixel has a baseline and no touch is left over.
void configure(int senseMode);
// Every named setting back to its default, then the settings of the
// profile (see sim/MemoryFields.h; "" for none). Call before configure(),
// whose settling frames run the slow polls that take the settings up.
void useProfile(const char* profile);

// Runs one frame: copies it into the library's working buffer (process()
// rearranges some frame sizes in place), advances the clock, processes it.
dspOutData runFrame(const unsigned char* frame, int bufferSize);

}  // namespace wren::bench
