// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <memory>

#include "DspConvolve.h"
#include "DspHistory.h"
#include "DspMergeCalib.h"
#include "DspSense.h"
#include "Memory.h"

namespace {

constexpr int kPixels = 16;

// One history stage fed with whole lines; the stage is large, so it lives on the heap.
class HistoryFixture : public ::testing::Test {
  protected:
    std::unique_ptr<DspHistory> history = std::make_unique<DspHistory>();
    int line[DspHistory::kMaxPixels + 40] = {};

    void fill(int reading, int n = kPixels) {
        for (int i = 0; i < n; ++i) line[i] = reading;
    }
    void push(int n = kPixels, int index = 0) { history->push(n, 1, line, index, index == 1); }
    void pushFrames(int frames, int n = kPixels) {
        for (int f = 0; f < frames; ++f) push(n);
    }
    // A steady line of the given reading until every pixel has its baseline:
    // two periods of more than four samples each.
    void settle(int reading, int n = kPixels) {
        fill(reading, n);
        pushFrames(6, n);
        history->PollSlow();
        pushFrames(6, n);
        history->PollSlow();
    }
    void expectAllScaledZero(int n = kPixels) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(history->GetScaledValues()[i], 0.0f) << i;
    }
};

TEST_F(HistoryFixture, GainStartsAt09AndFollowsSensitivity) {
    EXPECT_EQ(history->GetGain(), 0.9f);
    struct Case {
        int sensitivity;
        float gain;
    };
    const Case cases[] = {{10, 0.75f}, {15, 1.0f}, {0, 0.25f}, {3, 0.4f}, {-5, 0.0f}};
    Memory* memory = Memory::getInstance();
    for (const Case& c : cases) {
        memory->Sensitivity = c.sensitivity;
        history->PollSlow();
        EXPECT_EQ(history->GetGain(), c.gain) << c.sensitivity;
    }
    memory->Sensitivity = 10;
}

TEST_F(HistoryFixture, SteadyLineReadsZeroAndARiseReadsItsHeightTimesTheGain) {
    // 240 + 30 wraps to 14: the rise is followed through the wrap.
    fill(240);
    pushFrames(6);
    history->PollSlow();
    pushFrames(6);
    expectAllScaledZero();  // one period mean only: no baseline yet
    history->PollSlow();
    ASSERT_EQ(history->GetGain(), 0.75f);
    push();
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(history->GetLineValues()[i], 0) << i;
    expectAllScaledZero();

    line[5] = 14;
    push();
    for (int i = 0; i < kPixels; ++i) {
        EXPECT_EQ(history->GetLineValues()[i], i == 5 ? 30 : 0) << i;
        EXPECT_EQ(history->GetScaledValues()[i], i == 5 ? 22.5f : 0.0f) << i;
    }
}

TEST_F(HistoryFixture, BelowTheBaselineReadsNegative) {
    settle(100);
    line[2] = 90;
    push();
    EXPECT_EQ(history->GetLineValues()[2], -10);
    EXPECT_EQ(history->GetScaledValues()[2], -7.5f);
}

TEST_F(HistoryFixture, BrokenFrameClearsTheLineAndStillPassesItOn) {
    settle(10);
    line[3] = 40;
    push();
    ASSERT_EQ(history->GetLineValues()[3], 30);
    ASSERT_NE(history->GetConvolve().GetOutput()[3], 0.0f);

    line[9] = 140;  // 10 -> 140 is a difference of 130, read as -126
    push();
    for (int i = 0; i < kPixels; ++i) {
        EXPECT_EQ(history->GetLineValues()[i], 0) << i;
        EXPECT_TRUE(history->GetPixel(i).IsFirstSamplePending()) << i;
        EXPECT_EQ(history->GetPixel(i).GetEntries(), 0) << i;
        EXPECT_EQ(history->GetConvolve().GetOutput()[i], 0.0f) << i;
    }
    expectAllScaledZero();

    // Zero until two periods of more than four samples have rebuilt the baselines.
    pushFrames(6);
    expectAllScaledZero();
    history->PollSlow();
    pushFrames(6);
    expectAllScaledZero();
    history->PollSlow();
    line[9] = 150;
    push();
    EXPECT_EQ(history->GetLineValues()[9], 10);
    EXPECT_EQ(history->GetLineValues()[3], 0);  // 40 is its new level
}

TEST_F(HistoryFixture, StepOf120IsNotABrokenFrame) {
    settle(10);
    line[4] = 130;
    push();
    EXPECT_EQ(history->GetLineValues()[4], 120);
    EXPECT_FALSE(history->GetPixel(0).IsFirstSamplePending());
    line[4] = 9;  // -121
    push();
    EXPECT_TRUE(history->GetPixel(0).IsFirstSamplePending());
}

TEST_F(HistoryFixture, LengthChangeClearsAndFiltersTheNewLength) {
    settle(50);
    line[3] = 80;
    push();
    ASSERT_EQ(history->GetLineValues()[3], 30);

    fill(50, 20);
    line[3] = 80;
    push(20);
    EXPECT_EQ(history->GetPixelsInUse(), 20);
    EXPECT_EQ(history->GetConvolve().GetMatrixLength(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(history->GetLineValues()[i], 0) << i;
        EXPECT_EQ(history->GetPixel(i).GetEntries(), 0) << i;
    }
    push(20);  // same length again: no further clear
    EXPECT_FALSE(history->GetPixel(0).IsFirstSamplePending());
}

TEST_F(HistoryFixture, LineWithoutSamplesClearsAndPassesNothingOn) {
    settle(50);
    line[3] = 80;
    push();
    const float filtered = history->GetConvolve().GetOutput()[3];
    ASSERT_NE(filtered, 0.0f);

    struct Case {
        int n;
        bool nullSamples;
    };
    const Case cases[] = {{kPixels, true}, {0, false}, {-3, false}};
    for (const Case& c : cases) {
        history->push(c.n, 1, c.nullSamples ? nullptr : line, 0, false);
        for (int i = 0; i < kPixels; ++i) {
            EXPECT_TRUE(history->GetPixel(i).IsFirstSamplePending()) << c.n << " " << i;
        }
        EXPECT_EQ(history->GetConvolve().GetOutput()[3], filtered) << c.n;
    }
}

TEST_F(HistoryFixture, NothingHappensBeforeALineIndexIsKnown) {
    fill(50);
    push(kPixels, -1);
    EXPECT_EQ(history->GetLineIndex(), -1);
    EXPECT_EQ(history->GetPixelsInUse(), 0);
    EXPECT_TRUE(history->GetPixel(0).IsFirstSamplePending());

    push(kPixels, 1);
    EXPECT_EQ(history->GetLineIndex(), 1);
    EXPECT_EQ(history->GetPixelsInUse(), kPixels);
    push(kPixels, -1);  // a later negative index keeps the known one
    EXPECT_EQ(history->GetLineIndex(), 1);
    EXPECT_EQ(history->GetPixel(0).GetPeriodCount(), 1);
}

TEST_F(HistoryFixture, IndexIsPassedOnAsGivenNotAsKept) {
    // Line B with a touch at pixel 5 fills the calibration capture's slot of
    // line B; lines that then come with a negative index are filtered with the
    // kept history but land in no slot, so the capture still sees pixel 5.
    fill(100);
    for (int poll = 0; poll < 2; ++poll) {
        pushFrames(6);
        history->PollSlow();
    }
    fill(100);
    line[5] = 140;
    for (int f = 0; f < 20; ++f) push(kPixels, 1);
    const DspMergeCalib& capture = DspSense::getInst()->GetMergeCalib();
    ASSERT_EQ(capture.GetCurrent().GetPeakB().GetIndex(), 5);

    fill(100);
    line[10] = 140;
    for (int f = 0; f < 20; ++f) history->push(kPixels, 1, line, -1, true);
    EXPECT_EQ(history->GetLineIndex(), 1);
    EXPECT_EQ(history->GetLineValues()[10], 40);  // the kept history still runs
    EXPECT_EQ(history->GetConvolve().GetPeakFinder().GetPrimary().index, 10);
    EXPECT_EQ(capture.GetCurrent().GetPeakB().GetIndex(), 5);
}

TEST_F(HistoryFixture, SlowPollBeforeTheFirstLineOnlyReloadsTheGain) {
    history->PollSlow();
    EXPECT_EQ(history->GetGain(), 0.75f);
    EXPECT_EQ(history->GetPixelsInUse(), 0);
}

TEST_F(HistoryFixture, LinesLongerThan128AreCut) {
    fill(50, 156);
    push(156);
    EXPECT_EQ(history->GetPixelsInUse(), 128);
    EXPECT_EQ(history->GetConvolve().GetMatrixLength(), 128);
}

TEST_F(HistoryFixture, TwoByteSamplesAreIgnored) {
    settle(50);
    const int entries = history->GetPixel(0).GetEntries();
    history->push(8, 2, line, 0, false);
    EXPECT_EQ(history->GetPixelsInUse(), kPixels);
    EXPECT_EQ(history->GetPixel(0).GetEntries(), entries);
    EXPECT_FALSE(history->GetPixel(0).IsFirstSamplePending());
}

TEST_F(HistoryFixture, ConvolutionReceivesTheScaledLine) {
    settle(100);
    const int rise[] = {0, 0, 0, 4, 12, 25, 12, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < kPixels; ++i) line[i] = 100 + rise[i];
    push();
    auto reference = std::make_unique<DspConvolve>();
    float expected[kPixels] = {};
    reference->ConvolveProcess(kPixels, history->GetScaledValues(), expected);
    for (int i = 0; i < kPixels; ++i) {
        EXPECT_EQ(history->GetScaledValues()[i], static_cast<float>(rise[i] * 0.75)) << i;
        EXPECT_EQ(history->GetConvolve().GetOutput()[i], expected[i]) << i;
    }
    EXPECT_GT(history->GetConvolve().GetOutput()[5], 0.0f);
}

TEST(DspHistoryScale, ProductIsRoundedOnceToFloat) {
    struct Case {
        int value;
        float gain;
        float expected;
    };
    const Case cases[] = {
        {30, 0.75f, 22.5f},
        {-30, 0.75f, -22.5f},
        {0, 0.9f, 0.0f},
        // 2^24 + 1 times 3 is 50331651, nearest float 50331652; rounding the
        // input to float first would give 50331648.
        {16777217, 3.0f, 50331652.0f},
    };
    for (const Case& c : cases) {
        float out = -1.0f;
        DspHistory::Scale(1, &c.value, &out, c.gain);
        EXPECT_EQ(out, c.expected) << c.value << " x " << c.gain;
    }
    int many[3] = {1, 2, 3};
    float outs[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    DspHistory::Scale(3, many, outs, 2.0f);
    EXPECT_EQ(outs[2], 6.0f);
    EXPECT_EQ(outs[3], 9.0f);  // nothing beyond n is written
}

}  // namespace

namespace {

// HistoryCollect hands every pixel in use its reading and stops at the first
// one that rejects a jump of more than 120: the pixels before it have taken
// their reading, the rest are as they were.
TEST_F(HistoryFixture, HistoryCollectStopsAtTheFirstRejectedPixel) {
    settle(100);
    fill(110);
    ASSERT_TRUE(history->HistoryCollect(line));
    for (int i = 0; i < kPixels; ++i) EXPECT_EQ(history->GetPixel(i).GetLastReading(), 110) << i;

    fill(115);
    line[5] = 235;  // 125 above the last reading
    EXPECT_FALSE(history->HistoryCollect(line));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(history->GetPixel(i).GetLastReading(), 115) << i;
    for (int i = 5; i < kPixels; ++i) EXPECT_EQ(history->GetPixel(i).GetLastReading(), 110) << i;
    // Only the low byte of a sample counts.
    fill(110 + 256);
    EXPECT_TRUE(history->HistoryCollect(line));
    EXPECT_EQ(history->GetPixel(0).GetLastReading(), 110);
}

}  // namespace
