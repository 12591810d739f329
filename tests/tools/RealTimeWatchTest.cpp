// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "RealTimeWatch.h"

#include <gtest/gtest.h>

#include <cstdint>

using wren::tools::RealTimeWatch;

// Frames at a fixed spacing: the frame at which the watch speaks up, or -1.
TEST(RealTimeWatch, SpeaksOnlyForFramesNoDeviceSends) {
    const struct {
        const char* what;
        std::int64_t spacingUs;
        int warnsAt;
    } cases[] = {
        {"100 Hz, a common frame rate", 10000, -1},
        {"1 kHz, the fastest touch frames", 1000, -1},
        {"200 frames just over 100 ms", 503, -1},
        {"200 frames in 99.5 ms", 500, RealTimeWatch::kFrames - 1},
        {"a file read at full speed", 1, RealTimeWatch::kFrames - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RealTimeWatch watch;
        int warned = -1;
        int times = 0;
        for (int i = 0; i < 5000; ++i) {
            if (watch.add(1000000 + i * c.spacingUs)) {
                if (warned < 0) warned = i;
                ++times;
            }
        }
        EXPECT_EQ(warned, c.warnsAt);
        EXPECT_LE(times, 1) << "once at most";
    }
}

TEST(RealTimeWatch, ABurstAfterAStallIsNotEnough) {
    // A 1 kHz device whose frames queued up in the tty's 4 KiB buffer
    // while the reader was busy: 64 frames of 64 bytes at once, then the
    // device's own rate again.
    RealTimeWatch watch;
    std::int64_t t = 0;
    for (int i = 0; i < 64; ++i) EXPECT_FALSE(watch.add(t += 1));
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(watch.add(t += 1000));
}
