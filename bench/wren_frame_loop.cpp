// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Runs a fixed number of benchmark frames through the library, for counting
// instructions under callgrind: two runs with different frame counts, their
// difference divided by the difference in frames, give the cost of one frame
// without the start-up.
//
//   wren_frame_loop FRAME_SIZE SENSE_MODE TOUCHES FRAMES [PROFILE]
//
// PROFILE names a settings group (robust, quality); without it the defaults.
#include <cstdio>
#include <cstdlib>

#include "BenchWorkload.h"
#include "dspOutData.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: %s FRAME_SIZE SENSE_MODE(1|2) TOUCHES(0|1|2) FRAMES [PROFILE]\n",
                     argv[0]);
        return 2;
    }
    const int frameSize = std::atoi(argv[1]);
    const int senseMode = std::atoi(argv[2]);
    const int touches = std::atoi(argv[3]);
    const long frames = std::atol(argv[4]);
    if (!wren::bench::startLibrary(frameSize)) {
        std::fprintf(stderr, "frame size %d not taken by the library\n", frameSize);
        return 1;
    }
    wren::bench::useProfile(argc == 6 ? argv[5] : "");
    wren::bench::configure(senseMode);
    const wren::bench::FrameCycle cycle(frameSize, touches);
    long touchSum = 0;
    for (long i = 0; i < frames; ++i) {
        const dspOutData out = wren::bench::runFrame(cycle.frame(i), cycle.bufferSize());
        touchSum += out.touchCount;
    }
    std::printf("frames %ld mean touchCount %.3f\n", frames,
                frames > 0 ? static_cast<double>(touchSum) / static_cast<double>(frames) : 0.0);
    return 0;
}
