// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// A minimal host: feeds the library synthetic 64-byte frames at 100 frames
// per second (a flat background, then a finger pressing on both lines, then
// the lift) and prints the output record every half second.
//
// A real host calls process() as frames arrive and lets the library read the
// system clock; this example runs faster than real time, so it hands the
// library its own frame clock through the time source.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wren/DspLib.h>
#include <wren/Memory.h>
#include <wren/TimeUtil.h>

namespace {

std::int64_t frameClockUs = 1780315200LL * 1000000LL;

void readFrameClock(void*, std::int64_t* seconds, std::int64_t* microseconds) {
    *seconds = frameClockUs / 1000000;
    *microseconds = frameClockUs % 1000000;
}

}  // namespace

int main() {
    // Keep the example's settings beside it instead of in /etc, unless the
    // environment names a settings file.
    if (std::getenv("WREN_CONFIG") == nullptr) Memory::setFilePath("wren-example.ini");
    TimeUtil::setTimeSource(&readFrameClock, nullptr);

    DspLib* lib = DspLib::getInstance();
    unsigned char frame[64];
    for (int n = 0; n < 1200; ++n) {
        std::memset(frame, 40, sizeof frame);
        // The baselines settle for six seconds; then a finger for four.
        if (n >= 600 && n < 1000) {
            // A bump on line A (bytes 8..12) and on line B (bytes 30..34).
            const unsigned char bump[5] = {50, 70, 90, 70, 50};
            for (int i = 0; i < 5; ++i) {
                frame[8 + i] = bump[i];
                frame[30 + i] = bump[i];
            }
        }
        const dspOutData out = lib->process(frame, sizeof frame);
        frameClockUs += 10000;
        if (n % 50 == 0) {
            std::printf("t=%5.2f s  touches=%d  p1=(%.3f, %.3f) state %d\n", n / 100.0,
                        out.touchCount, static_cast<double>(out.x1), static_cast<double>(out.y1),
                        out.state1);
        }
    }
    return 0;
}
