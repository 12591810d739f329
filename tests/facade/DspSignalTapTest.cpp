// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The signal tap: what a host gets in its record after each frame, and the
// rules for attaching one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DspSignalTap.h"
#include "FrameFeeder.h"
#include "Memory.h"

using wren::sim::Bump;
using wren::sim::FrameBuilder;
using wren::sim::FrameLayout;
using wren::sim::LineSignal;

namespace {

class SignalTap : public ::testing::Test {
  protected:
    // The tap keeps a raw pointer in static state, while the record belongs to the fixture.
    // Detaching here, before the fixture is destroyed, keeps later frames from writing to freed
    // memory.
    void TearDown() override { DspSignalTap::attach(nullptr); }

    // Blank frames until the baselines are built, then frames with one finger.
    void touch(FrameFeeder& feeder, int blankFrames, int touchFrames) {
        const LineSignal blank;
        LineSignal a;
        a.bumps = {Bump{0.25, 60.0, 3.0}};
        LineSignal b;
        b.bumps = {Bump{0.6, 60.0, 3.0}};
        // The blank run has to come first: rise is measured against the baseline, which must
        // describe the line without a finger.
        feeder.run(blankFrames, blank, blank);
        feeder.run(touchFrames, a, b);
    }

    // A default-constructed record already carries a size and version that attach accepts, so
    // tests can pass it on unchanged.
    std::unique_ptr<DspTapFrame> tap = std::make_unique<DspTapFrame>();
};

struct AttachCase {
    const char* name;
    // The size the host claims for its record. A larger one is accepted and a smaller one refused,
    // since the library would write past the end of a short record.
    std::uint32_t size;
    std::uint32_t version;
    bool accepted;
};

TEST_F(SignalTap, AttachChecksTheRecordsSizeAndVersion) {
    const AttachCase cases[] = {
        {"this version", sizeof(DspTapFrame), DspTapFrame::kVersion, true},
        {"a newer, larger record", sizeof(DspTapFrame) + 64, 2, true},
        {"one byte short", sizeof(DspTapFrame) - 1, DspTapFrame::kVersion, false},
        {"size unset", 0, DspTapFrame::kVersion, false},
        {"version unset", sizeof(DspTapFrame), 0, false},
    };
    DspTapFrame other;
    // Gives every case a known earlier record, so a refusal can be told apart from a detach.
    ASSERT_TRUE(DspSignalTap::attach(&other));
    for (const AttachCase& c : cases) {
        // The claimed size may exceed the real record; no frame runs in this test, so nothing is
        // written through it.
        tap->size = c.size;
        tap->version = c.version;
        EXPECT_EQ(DspSignalTap::attach(tap.get()), c.accepted) << c.name;
        // A refused record leaves the one attached before in place.
        EXPECT_EQ(DspSignalTap::attached(), c.accepted ? tap.get() : &other) << c.name;
        // Restores the starting state, so the outcome of one case does not carry over into the
        // next.
        ASSERT_TRUE(DspSignalTap::attach(&other));
    }
    // Null is a valid argument meaning detach and reports success, unlike a refused record, which
    // returns false.
    EXPECT_TRUE(DspSignalTap::attach(nullptr));
    EXPECT_EQ(DspSignalTap::attached(), nullptr);
}

TEST_F(SignalTap, DetachedRecordIsNeverWritten) {
    FrameFeeder feeder;
    ASSERT_TRUE(DspSignalTap::attach(tap.get()));
    touch(feeder, 10, 0);
    ASSERT_TRUE(DspSignalTap::attach(nullptr));
    const std::uint64_t frames = tap->frames;
    // The 320 frames include a finger, so stages that only work during a touch also get their
    // chance to write to the detached record.
    touch(feeder, 300, 20);
    EXPECT_EQ(tap->frames, frames);
}

TEST_F(SignalTap, LinesFollowTheChainFromRawToPeaks) {
    const FrameLayout layout{64, 20, 24};
    FrameFeeder feeder(layout);
    ASSERT_TRUE(DspSignalTap::attach(tap.get()));
    touch(feeder, 450, 30);
    // 450 blank frames plus 30 with a finger; every frame fed since the attach is counted.
    ASSERT_EQ(tap->frames, 480u);
    EXPECT_EQ(tap->accepted, 1);
    EXPECT_EQ(tap->frameSize, 64);
    EXPECT_EQ(tap->split0, 20);
    EXPECT_EQ(tap->split1, 24);
    EXPECT_EQ(tap->threshold, 10);
    EXPECT_EQ(tap->sensing.senseMode, 1);

    const int lengths[2] = {layout.lineALength(), layout.lineBLength()};
    const double fingerAt[2] = {0.25, 0.6};
    for (int k = 0; k < 2; ++k) {
        const DspTapLine& line = tap->lines[k];
        ASSERT_EQ(line.rawCount, lengths[k]) << "line " << k;
        ASSERT_EQ(line.pixels, lengths[k]);
        ASSERT_EQ(line.filteredCount, lengths[k]);
        // Raw readings are those the frame builder rendered for the line.
        LineSignal signal;
        signal.bumps = {Bump{fingerAt[k], 60.0, 3.0}};
        const std::vector<unsigned char> rendered = FrameBuilder::renderLine(signal, lengths[k]);
        for (int i = 0; i < lengths[k]; ++i) {
            EXPECT_EQ(line.raw[i], rendered[static_cast<std::size_t>(i)]) << k << "/" << i;
            // Fatal, because the rise below is only meaningful once the pixel has a valid
            // baseline.
            ASSERT_EQ(line.baselineValid[i], 1);
            EXPECT_EQ(line.rise[i], line.unwrapped[i] - line.baseline[i]) << k << "/" << i;
        }
        // The finger's rise is its height above the flat background at the centre.
        const int centre = static_cast<int>(fingerAt[k] * (lengths[k] - 1) + 0.5);
        // The blank level is 40, so the rendered reading minus 40 is what the finger alone adds.
        EXPECT_EQ(line.rise[centre], rendered[static_cast<std::size_t>(centre)] - 40);
        EXPECT_EQ(line.rise[0], 0);
        EXPECT_FLOAT_EQ(line.gain, (10.0f + 5.0f) / 20.0f);
        // Default Threshold 10; line B scaled by the adaptive coefficient.
        const float high = k == 0 ? 10.0f : 10.0f * tap->sensing.adaptiveCoef;
        EXPECT_EQ(line.thresholdHigh, high);
        // The product is formed in double and then narrowed, since the comparison is exact and a
        // float multiplication could round differently. A high threshold of 10 gives a low one of
        // 9.
        EXPECT_EQ(line.thresholdLow, static_cast<float>(static_cast<double>(high) * 0.9));
        EXPECT_EQ(line.peaks[0].index, centre) << "line " << k;
        EXPECT_NEAR(line.peaks[0].pos, fingerAt[k], 0.01);
        EXPECT_EQ(line.peaks[0].taken, 1);
        EXPECT_EQ(line.peaks[1].taken, 0) << "single touch never takes the secondary";
        EXPECT_GT(line.filtered[centre], line.thresholdHigh);
    }
    EXPECT_EQ(tap->sensing.touching, 1);
    EXPECT_NEAR(tap->sensing.pointerA[0], 0.25, 0.01);
    EXPECT_NEAR(tap->sensing.pointerB[0], 0.6, 0.01);
    EXPECT_EQ(tap->touchCount, 1);
    // The state is 1 while pressed is 0 and becomes 2 when it is 1, so the check holds on either
    // side of a press.
    EXPECT_EQ(tap->state[0], 1 + tap->sensing.pressed);
}

TEST_F(SignalTap, DualTouchTakesBothPeaksAndReportsThePairing) {
    // The default mode of 1 follows a single touch and leaves the second peak untaken, so this
    // test has to switch first.
    Memory::getInstance()->senseMode = 2;
    FrameFeeder feeder;
    ASSERT_TRUE(DspSignalTap::attach(tap.get()));
    const LineSignal blank;
    LineSignal a;
    // The bumps 60 high belong to a finger at (0.2, 0.3) and those 45 high to one at (0.7, 0.8). A
    // swapped pairing would show up as 0.2 together with 0.8.
    a.bumps = {Bump{0.2, 60.0, 3.0}, Bump{0.7, 45.0, 3.0}};
    LineSignal b;
    b.bumps = {Bump{0.3, 60.0, 3.0}, Bump{0.8, 45.0, 3.0}};
    feeder.run(450, blank, blank);
    feeder.run(60, a, b);
    EXPECT_EQ(tap->sensing.senseMode, 2);
    EXPECT_EQ(tap->sensing.touchState, 2);
    for (const DspTapLine& line : tap->lines) {
        EXPECT_EQ(line.peaks[0].taken, 1);
        EXPECT_EQ(line.peaks[1].taken, 1);
    }
    EXPECT_EQ(tap->touchCount, 2);
    // Each pointer pairs one finger's position on line A with its own on line B.
    for (int k = 0; k < 2; ++k) {
        // 0.45 lies midway between 0.2 and 0.7, so it tells which finger this pointer follows. The
        // fingers may come out in either order; only the pairing within a pointer is fixed.
        const bool first = tap->sensing.pointerA[k] < 0.45f;
        EXPECT_NEAR(tap->sensing.pointerA[k], first ? 0.2 : 0.7, 0.02) << k;
        EXPECT_NEAR(tap->sensing.pointerB[k], first ? 0.3 : 0.8, 0.02) << k;
    }
}

TEST_F(SignalTap, RefusedFrameIsCountedAndKeepsTheLastLines) {
    FrameFeeder feeder;
    ASSERT_TRUE(DspSignalTap::attach(tap.get()));
    touch(feeder, 450, 5);
    const int peakBefore = tap->lines[0].peaks[0].index;
    // Splits that do not fit the frame: the splitter refuses every frame.
    Memory::getInstance()->Split0 = 60;
    touch(feeder, 0, 1);
    // 450 + 5 + 1: the refused frame counts as well, so accepted is what tells whether the line
    // data belongs to the latest frame.
    EXPECT_EQ(tap->frames, 456u);
    EXPECT_EQ(tap->accepted, 0);
    // The splits are reported even for a refused frame, which lets a host see the setting that
    // caused the refusal.
    EXPECT_EQ(tap->split0, 60);
    EXPECT_EQ(tap->lines[0].peaks[0].index, peakBefore);
    Memory::getInstance()->Split0 = 20;
    touch(feeder, 0, 1);
    // One frame with fitting splits is enough to be accepted again, with no reset or new attach in
    // between.
    EXPECT_EQ(tap->accepted, 1);
}

TEST_F(SignalTap, NewerHostsTailIsLeftAlone) {
    // A host compiled against a later, larger record: the library writes
    // only the fields it knows.
    struct Newer {
        // Stands first so that its address is also the start of the larger record, with the tail
        // directly behind the known fields.
        DspTapFrame known;
        unsigned char tail[32];
    };
    auto newer = std::make_unique<Newer>();
    // A non-zero pattern makes both a clear and a copy that run into the tail visible.
    std::memset(newer->tail, 0xa5, sizeof newer->tail);
    // Announces the whole struct. A library that wrote as many bytes as the host claims, and not
    // its own record size, would overwrite the tail.
    newer->known.size = sizeof(Newer);
    newer->known.version = 2;
    FrameFeeder feeder;
    ASSERT_TRUE(DspSignalTap::attach(&newer->known));
    touch(feeder, 300, 10);
    // 300 + 10 frames were recorded, so the untouched tail is not merely the result of a tap that
    // wrote nothing.
    EXPECT_EQ(newer->known.frames, 310u);
    for (unsigned char byte : newer->tail) ASSERT_EQ(byte, 0xa5);
}

}  // namespace
