// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CheckTouch.h"

#include <gtest/gtest.h>

using wren::tools::CheckTouch;

namespace {

dspOutData touchAt(float x, float y) {
    dspOutData out;
    out.x1 = x;
    out.y1 = y;
    out.state1 = 2;
    out.touchCount = 1;
    return out;
}

}  // namespace

// 100 Hz frames: 10 ms apart.
TEST(CheckTouch, WaitsForAClearScreenThenMeasuresAfterTheSettleTime) {
    CheckTouch check;
    std::int64_t t = 0;
    // The last target's finger is still down, then lifts for less than the clear time.
    for (int i = 0; i < 30; ++i, t += 10000) EXPECT_FALSE(check.add(t, touchAt(0.1f, 0.9f)));
    for (int i = 0; i < 10; ++i, t += 10000) EXPECT_FALSE(check.add(t, dspOutData{}));
    for (int i = 0; i < 5; ++i, t += 10000) EXPECT_FALSE(check.add(t, touchAt(0.1f, 0.9f)));
    EXPECT_EQ(check.phase(), CheckTouch::Phase::Clearing);
    for (int i = 0; i < 21; ++i, t += 10000) EXPECT_FALSE(check.add(t, dspOutData{}));
    EXPECT_EQ(check.phase(), CheckTouch::Phase::Waiting);
    // A touch that lifts while settling starts over.
    for (int i = 0; i < 20; ++i, t += 10000) EXPECT_FALSE(check.add(t, touchAt(0.9f, 0.9f)));
    EXPECT_FALSE(check.add(t, dspOutData{}));
    t += 10000;
    EXPECT_EQ(check.phase(), CheckTouch::Phase::Waiting);
    // The settle time's reports (far off) do not count; the next 0.5 s do.
    int frames = 0;
    for (; frames < 30; ++frames, t += 10000) EXPECT_FALSE(check.add(t, touchAt(0.2f, 0.2f)));
    bool done = false;
    for (int i = 0; i < 60 && !done; ++i, t += 10000) {
        done = check.add(t, touchAt(i % 2 == 0 ? 0.49f : 0.51f, 0.5f));
        ++frames;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(frames, 30 + 51) << "settled at 300 ms, measured through 800 ms";
    EXPECT_NEAR(check.x(), 0.5, 0.0002);
    EXPECT_NEAR(check.y(), 0.5, 1e-7);
}
