// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The robust options of the history stage on lines built here: what each
// guard does to a glitch, a step, a long hold, a dead sample, a burst of
// interference and a palm, and that each leaves an ordinary finger alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "DspHistory.h"
#include "DspHistoryDeadSamples.h"
#include "DspHistoryWideObjects.h"
#include "GaussianNoise.h"
#include "Memory.h"

namespace {

constexpr int kPixels = 24;
constexpr int kFramesPerPoll = 6;

// Every option off, as a fresh store has them.
void resetOptions() {
    Memory* memory = Memory::getInstance();
    memory->glitchHoldCounts = 0;
    memory->stepCarryOver = 0;
    memory->touchBaselineHoldS = 0.0f;
    memory->deadSampleRepair = 0;
    memory->burstGuard = 0;
    memory->wideObjectSamples = 0;
}

// One history stage on a flat background of 100 counts with the options the
// test sets; the stage is large, so it lives on the heap.
class RobustHistory : public ::testing::Test {
  protected:
    void SetUp() override { resetOptions(); }
    void TearDown() override { resetOptions(); }

    // Loads the options from the store and settles the baselines.
    void start() {
        fill();
        history->PollSlow();
        for (int poll = 0; poll < 2; ++poll) {
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
    }
    void fill(int reading = 100) {
        for (int i = 0; i < kPixels; ++i) line[i] = reading;
    }
    void push() { history->push(kPixels, 1, line, 0, false); }
    void pushFrames(int frames) {
        for (int f = 0; f < frames; ++f) push();
    }
    int value(int i) const { return history->GetLineValues()[i]; }
    float scaled(int i) const { return history->GetScaledValues()[i]; }
    bool restarted() const { return history->GetPixel(0).IsFirstSamplePending(); }

    std::unique_ptr<DspHistory> history = std::make_unique<DspHistory>();
    int line[kPixels] = {};
};

TEST_F(RobustHistory, JumpsAreHeldTakenAsOffsetsOrRestartTheLineAsConfigured) {
    // Pixel 5 carries a finger (30 counts) throughout; pixel 9 (and, for a
    // wide jump, pixels 7 to 11) jumps in frame 1 to `first` and in frame 2
    // to `second` (offsets from 100).
    struct Case {
        const char* what;
        int glitchHold, carry;
        bool wide;
        int first, second;
        int expect1, expect2;  // pixel 9's value in frames 1 and 2
        bool restart;          // the line restarted by frame 2
    };
    const Case cases[] = {
        {"bit 6 flip, held and dropped", 48, 0, false, 64, 0, 0, 0, false},
        {"bit 6 flip of five bytes, held and dropped", 48, 1, true, 64, 0, 0, 0, false},
        {"top bit flip, held and dropped", 48, 0, false, -128, 0, 0, 0, false},
        {"top bit flip, carried both ways", 0, 1, false, -128, 0, 0, 0, false},
        {"rise of 64 on one sample, held then signal", 48, 0, false, 64, 64, 0, 64, false},
        {"rise of 64 on one sample is no step", 48, 1, false, 64, 64, 0, 64, false},
        {"step of 64 over five samples, held then carried", 48, 1, true, 64, 64, 0, 0, false},
        {"step of -70 over five samples, held then carried", 48, 1, true, -70, -70, 0, 0, false},
        {"step of 130, held then a restart", 48, 0, true, 130, 130, 0, 0, true},
        {"step of 130 on one sample, carried at once", 0, 1, false, 130, 130, 0, 0, false},
        {"rise of 40 within the hold limit", 48, 1, true, 40, 40, 40, 40, false},
        {"lone spike of 32 (bit 5), held and dropped", 48, 1, false, 32, 0, 0, 0, false},
        {"lone spike of 32 that stays, held then signal", 48, 1, false, 32, 32, 0, 32, false},
        {"lone spike of 16 is below a third of the limit", 48, 1, false, 16, 0, 16, 0, false},
        {"step of 110 without a glitch hold is signal", 0, 1, true, 110, 110, 110, 110, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->glitchHoldCounts = c.glitchHold;
        Memory::getInstance()->stepCarryOver = c.carry;
        start();
        fill();
        // A finger raises its neighbours too (a lone spike would be held).
        line[4] = line[6] = 112;
        line[5] = 130;
        push();
        ASSERT_EQ(value(5), 30);
        const int from = c.wide ? 7 : 9;
        const int to = c.wide ? 11 : 9;
        for (int i = from; i <= to; ++i) line[i] = (100 + c.first) & 255;
        push();
        EXPECT_EQ(value(9), c.expect1);
        EXPECT_FALSE(restarted());
        EXPECT_EQ(value(5), 30);
        for (int i = from; i <= to; ++i) line[i] = (100 + c.second) & 255;
        push();
        EXPECT_EQ(restarted(), c.restart);
        if (!c.restart) {
            EXPECT_EQ(value(9), c.expect2);
            EXPECT_EQ(value(5), 30);
        }
    }
}

TEST_F(RobustHistory, AStepOverTheWholeLineKeepsTheFingerAboveIt) {
    Memory::getInstance()->glitchHoldCounts = 48;
    Memory::getInstance()->stepCarryOver = 1;
    start();
    fill();
    line[10] = line[12] = 120;
    line[11] = 140;
    push();
    ASSERT_EQ(value(11), 40);
    // +130 everywhere, with the finger on top: read as -126 through the wrap.
    for (int& reading : line) reading = (reading + 130) & 255;
    for (int f = 0; f < 4; ++f) {
        push();
        EXPECT_EQ(value(11), 40) << f;
        EXPECT_EQ(value(3), 0) << f;
    }
    EXPECT_FALSE(restarted());
    // The finger lifts: the pixel reads 0 at once, nothing stays behind.
    line[10] = line[11] = line[12] = (100 + 130) & 255;
    push();
    EXPECT_EQ(value(11), 0);
    EXPECT_EQ(value(10), 0);
}

// Ambient steps of 150 counts over the whole line, up and down in turn, one
// every 40-frame period (halfway through it), at 1 count of noise. An offset
// taken from one frame's jump carries that frame's noise and the last one's
// (1.4 counts each step), and the errors add up: after twelve steps some
// untouched samples stood 5 to 14 counts up, bumps the peak stages read as
// fingers. What is left is the error of the means the offsets are checked
// with: a few tenths of a count each step, about 2 counts in the end on the
// worst sample (no period mean has left the ring yet). A finger held through
// the steps is not taken back; one landing right after the last step keeps
// its flanks. Beside a finger nothing is checked (a bump there may be its
// flank): those samples keep what the offsets carried.
TEST_F(RobustHistory, AmbientStepsLeaveNoBumpsFromTheirNoise) {
    constexpr int kPollFrames = 40;
    constexpr int kSteps = 12;
    constexpr double kMarginCounts = 3.0;
    struct Case {
        const char* what;
        int centre;    // of a finger of 40 counts, FWHM 3 (-1 none)
        bool landing;  // it lands four frames after the last step, else before the first
    };
    const Case cases[] = {
        {"idle line", -1, false},
        {"a finger held through the steps", 11, false},
        {"a finger landing after the last step", 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->glitchHoldCounts = 48;
        Memory::getInstance()->stepCarryOver = 1;
        wren::sim::GaussianNoise noise(5);
        int background = 100;
        bool down = false;
        auto finger = [&](int i) {
            if (!down) return 0.0;
            const double d = (i - c.centre) / (3.0 / 2.3548);
            return 40.0 * std::exp(-0.5 * d * d);
        };
        auto frames = [&](int count) {
            for (int f = 0; f < count; ++f) {
                for (int i = 0; i < kPixels; ++i)
                    line[i] =
                        static_cast<int>(std::lround(background + noise.next() + finger(i))) & 255;
                push();
            }
        };
        frames(1);
        history->PollSlow();
        for (int poll = 0; poll < 3; ++poll) {
            frames(kPollFrames);
            history->PollSlow();
        }
        down = c.centre >= 0 && !c.landing;
        for (int step = 0; step < kSteps; ++step) {
            frames(kPollFrames / 2);
            background += step % 2 == 0 ? 150 : -150;
            if (step == kSteps - 1 && c.landing) {
                frames(4);
                down = true;
                frames(kPollFrames / 2 - 4);
            } else {
                frames(kPollFrames / 2);
            }
            history->PollSlow();
        }
        ASSERT_FALSE(restarted());
        // Each sample's mean over a period, against what is on it.
        double mean[kPixels] = {};
        for (int f = 0; f < kPollFrames; ++f) {
            frames(1);
            for (int i = 0; i < kPixels; ++i) mean[i] += value(i) / double(kPollFrames);
        }
        for (int i = 0; i < kPixels; ++i) {
            // The baseline is the lowest of the period means: a few tenths
            // of a count below the mean.
            const double expected = finger(i) + 0.3;
            // Within four samples of a finger (its top within two) the
            // offsets are not checked and carry their noise as before: only
            // its top is asked to stay.
            const int away = c.centre >= 0 ? std::abs(i - c.centre) : kPixels;
            if (away == 0) {
                EXPECT_NEAR(mean[i], expected, 2.5 * kMarginCounts) << "the finger's top";
            } else if (away > 4) {
                EXPECT_NEAR(mean[i], expected, kMarginCounts) << "sample " << i;
            }
        }
    }
}

TEST_F(RobustHistory, AFingerHeldStillIsNotAbsorbedAndLeavesNothingBehind) {
    struct Case {
        float holdS;
        bool absorbed;  // after 64 polls under the finger
    };
    const Case cases[] = {{0.0f, true}, {900.0f, false}, {20.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdS);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->touchBaselineHoldS = c.holdS;
        start();
        fill();
        for (int i = 9; i <= 13; ++i) line[i] = 100 + (i == 11 ? 40 : i == 10 || i == 12 ? 28 : 12);
        for (int poll = 0; poll < 64; ++poll) {
            // The background under the finger drifts up by 6 counts
            // meanwhile, one count every fifth poll (3 counts a minute).
            if (poll % 5 == 4 && poll < 30) line[11] += 1;
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
        push();
        if (c.absorbed) {
            EXPECT_EQ(value(11), 0);
            continue;
        }
        // The held baseline followed the drift: the finger keeps its height.
        EXPECT_EQ(value(11), 40);
        EXPECT_EQ(value(10), 28);
        EXPECT_EQ(history->GetTouchHold().GetFollowedCounts(11), 6);
        // Lift: nothing stays behind.
        fill();
        line[11] = 106;
        pushFrames(DspHistoryTouchHold::kReleaseFrames + 1);
        EXPECT_EQ(value(11), 0);
        EXPECT_EQ(value(10), 0);
        pushFrames(DspHistoryTouchHold::kSettleFrames + 2);
        EXPECT_EQ(value(11), 0);
        // And the pixel learns as before: a new touch reads its height.
        line[11] = 136;
        push();
        EXPECT_EQ(value(11), 30);
    }
}

TEST_F(RobustHistory, WhatARestartTookInIsLetGoWhenItLeaves) {
    // A held finger's readings fall while something stays on its pixels:
    // the restart there takes in what stays. When that leaves too, the line
    // reads the background again at once (without the watch: below zero by
    // what was taken in, for two polls or more). A background that rose
    // under the finger faster than the drift follower stays taken in.
    struct Case {
        const char* what;
        int palmPolls;       // a palm (40 counts over samples 4-18) on the finger
        int backgroundRise;  // counts the background under the finger rises
        int stayingPolls;    // polls what remains after the fall stays
    };
    const Case cases[] = {
        {"a palm on a held finger lifts, later the finger", 3, 0, 2},
        {"the same, the finger lifting at once", 3, 0, 0},
        {"the background under the finger 10 counts above the one before it", 0, 10, 0},
    };
    const int finger[kPixels] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 28, 40, 28, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->touchBaselineHoldS = 900.0f;
        start();
        auto lay = [&](bool fingerDown, int palm) {
            for (int i = 0; i < kPixels; ++i) {
                const int under = finger[i] > 0 ? c.backgroundRise : 0;
                line[i] =
                    100 + (fingerDown ? finger[i] + under : 0) + (i >= 4 && i <= 18 ? palm : 0);
            }
        };
        lay(true, 0);
        for (int poll = 0; poll < 3; ++poll) {
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
        ASSERT_GT(history->GetTouchHold().GetHeldPolls(11), 0);
        for (int poll = 0; poll < c.palmPolls; ++poll) {
            lay(true, 40);
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
        // The fall, and what stays on the line after it (a finger or a
        // higher background).
        lay(c.palmPolls > 0, 0);
        if (c.palmPolls == 0) {
            for (int i = 0; i < kPixels; ++i)
                line[i] = 100 + (finger[i] > 0 ? c.backgroundRise : 0);
        }
        for (int poll = 0; poll < c.stayingPolls; ++poll) {
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
        pushFrames(DspHistoryTouchHold::kReleaseFrames + DspHistoryTouchHold::kSettleFrames + 1);
        // Then everything leaves but the background.
        EXPECT_TRUE(history->GetTouchHold().IsWatched(11));
        if (c.palmPolls > 0) fill();
        pushFrames(DspHistoryTouchHold::kReleaseFrames + DspHistoryTouchHold::kSettleFrames + 1);
        for (int poll = 0; poll < 3; ++poll) {
            for (int i = 0; i < kPixels; ++i) EXPECT_EQ(value(i), 0) << "sample " << i;
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
    }
}

TEST_F(RobustHistory, AFingerDraggedSlowlyPastIsNotHeldAndLeavesNothingBehind) {
    // A wide finger (4 samples at half height) dragged along the line: its
    // span covers a pixel for several polls, but only a peak that stays
    // within kStillSamples in a poll is a finger held still. Held, a pixel
    // restarts its baseline under the finger's flank when the reading falls
    // and reads below zero once the finger has gone.
    struct Case {
        int framesPerSample;  // the drag's pace
        bool held;
    };
    const Case cases[] = {
        {kFramesPerPoll * 4, true},  // a quarter of a sample a poll: still
        {1, false},                  // a sample a frame: each pixel covered for 9 frames
    };
    const double sigma = 4.0 / 2.3548200450309493;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerSample);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->touchBaselineHoldS = 900.0f;
        start();
        int heldPolls = 0;
        const int frames = 14 * c.framesPerSample;
        for (int f = 0; f < frames; ++f) {
            const double centre = 4.0 + static_cast<double>(f) / c.framesPerSample;
            for (int i = 0; i < kPixels; ++i) {
                const double u = (i - centre) / sigma;
                line[i] = 100 + static_cast<int>(std::lround(40.0 * std::exp(-0.5 * u * u)));
            }
            push();
            if (f % kFramesPerPoll == kFramesPerPoll - 1) {
                history->PollSlow();
                for (int i = 0; i < kPixels; ++i)
                    heldPolls = std::max(heldPolls, history->GetTouchHold().GetHeldPolls(i));
            }
        }
        EXPECT_EQ(heldPolls > 0, c.held);
        if (c.held) continue;
        // The finger is at sample 18 now: far behind it the line reads the
        // background.
        for (int i = 0; i <= 10; ++i) EXPECT_EQ(value(i), 0) << "sample " << i;
    }
}

TEST_F(RobustHistory, AHeldBaselineFollowsSlowChangesOnlyAtTheirRate) {
    // A change under a held finger over 30 polls, then 10 polls without:
    // followed as drift up to 0.2 counts a poll (6 a minute); a faster one
    // is followed at that rate only, the rest stays part of the touch.
    struct Case {
        const char* what;
        int sign;
        int everyPolls;     // one count every ... polls
        int followedLeast;  // counts followed after the 40 polls
        int followedMost;
    };
    const Case cases[] = {
        {"drift up, 2 counts a minute", 1, 15, 2, 2},
        {"drift down, 3 counts a minute", -1, 10, -3, -3},
        {"drift up, 6 counts a minute", 1, 5, 6, 6},
        {"a finger pressing harder by a count a poll", 1, 1, 5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->touchBaselineHoldS = 900.0f;
        start();
        fill();
        for (int i = 9; i <= 13; ++i) line[i] = 100 + (i == 11 ? 40 : i == 10 || i == 12 ? 28 : 12);
        // Three polls to start the hold, then the change.
        for (int poll = 0; poll < 3 + 40; ++poll) {
            const int k = poll - 3;
            if (k >= 0 && k < 30 && k % c.everyPolls == c.everyPolls - 1) line[11] += c.sign;
            pushFrames(kFramesPerPoll);
            history->PollSlow();
        }
        const int changed = line[11] - 140;
        push();
        const int followed = history->GetTouchHold().GetFollowedCounts(11);
        EXPECT_GE(followed, c.followedLeast);
        EXPECT_LE(followed, c.followedMost);
        EXPECT_EQ(value(11), 40 + changed - followed);
        EXPECT_EQ(history->GetTouchHold().GetFollowedCounts(10), 0);
        EXPECT_EQ(value(10), 28);
    }
}

TEST_F(RobustHistory, AStuckSampleUnderAFingerIsRestoredFromItsNeighbours) {
    Memory::getInstance()->deadSampleRepair = 1;
    start();
    wren::sim::GaussianNoise noise(3);
    // A Gaussian finger of 60 counts, FWHM 3 samples, centred at 11.3;
    // sample 11 reads 100 for ever.
    const double centre = 11.3;
    const double sigma = 3.0 / 2.3548;
    auto finger = [&](int i) {
        const double d = (i - centre) / sigma;
        return 60.0 * std::exp(-0.5 * d * d);
    };
    double worst = 0.0;
    for (int f = 0; f < 200; ++f) {
        for (int i = 0; i < kPixels; ++i)
            line[i] = static_cast<int>(std::lround(100.0 + 0.8 * noise.next() + finger(i)));
        line[11] = 100;
        push();
        if (f < DspHistoryDeadSamples::kStillFrames + 1) continue;
        ASSERT_TRUE(history->GetDeadSamples().IsFaulty(11, kPixels)) << f;
        const double truth = 0.75 * finger(11);
        worst = std::fmax(worst, std::fabs(scaled(11) - truth) / truth);
    }
    // Within 10 % of the true height in every frame, with 0.8 counts of noise
    // and the rounding at the neighbours.
    EXPECT_LT(worst, 0.10);
    for (int i = 0; i < kPixels; ++i)
        EXPECT_EQ(history->GetDeadSamples().IsFaulty(i, kPixels), i == 11) << i;
    // It moves again: repaired no more.
    line[11] = 140;
    push();
    EXPECT_FALSE(history->GetDeadSamples().IsStuck(11, kPixels));
}

TEST_F(RobustHistory, ASampleThatMissesTheTouchIsDeadAndAValleyIsNot) {
    // Gaussian fingers of 40 counts with 1 count of noise on every sample;
    // sample `dead` (if any) sees the noise only.
    struct Case {
        const char* what;
        double width;                 // FWHM, samples
        std::vector<double> centres;  // finger positions, samples
        int dead;
    };
    const Case cases[] = {
        {"dead under a finger, FWHM 3", 3.0, {11.0}, 11},
        {"dead under a finger, FWHM 1.5", 1.5, {11.2}, 11},
        {"dead beside a finger, FWHM 4", 4.0, {11.6}, 11},
        // The valley reads 12 counts live: a touch's worth lost.
        {"dead between two fingers", 3.0, {8.5, 13.5}, 11},
        {"no fault: one finger, FWHM 1.5", 1.5, {11.5}, -1},
        {"no fault: two fingers 3 apart", 3.0, {9.0, 12.0}, -1},
        {"no fault: two fingers 4 apart", 3.0, {9.0, 13.0}, -1},
        {"no fault: two fingers 5 apart", 3.0, {9.0, 14.0}, -1},
        {"no fault: two fingers 6 apart", 3.0, {8.0, 14.0}, -1},
        {"no fault: two fingers 7 apart", 3.0, {7.5, 14.5}, -1},
        // Two fingers of a pair 20-30 mm apart: the valley between them reads
        // a count or two, well below its neighbours' mean.
        {"no fault: two narrow fingers 3.2 apart", 1.5, {9.8, 13.0}, -1},
        {"no fault: two fingers 5.5 apart, FWHM 2.2", 2.2, {7.2, 12.7}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->deadSampleRepair = 1;
        start();
        wren::sim::GaussianNoise noise(11);
        const double sigma = c.width / 2.3548;
        for (int f = 0; f < 100; ++f) {
            for (int i = 0; i < kPixels; ++i) {
                double rise = 0.0;
                for (double centre : c.centres) {
                    const double d = (i - centre) / sigma;
                    rise += 40.0 * std::exp(-0.5 * d * d);
                }
                if (i == c.dead || f < 20) rise = 0.0;  // the touch lands at frame 20
                line[i] = static_cast<int>(std::lround(100.0 + noise.next() + rise));
            }
            push();
            if (c.dead >= 0 && f == 20 + DspHistoryDeadSamples::kDeadFrames - 1) {
                EXPECT_TRUE(history->GetDeadSamples().IsDead(c.dead)) << "found at once";
            }
        }
        for (int i = 0; i < kPixels; ++i)
            EXPECT_EQ(history->GetDeadSamples().IsFaulty(i, kPixels), i == c.dead) << i;
    }
}

TEST_F(RobustHistory, BesideANarrowFingerADeadFlankIsFoundAndALiveOneIsNot) {
    // A finger 1.5 samples wide: the flank beside its peak is 12 counts (on
    // a sample) or 2.5 (between two), the far neighbour in the noise. Each
    // case runs in a fresh stage (the curvature, shared by the stages,
    // is learnt from the finger itself first).
    // With the finger on a sample and its flank dead, the only other triple
    // at the top reaches into the noise; it must teach nothing (it made the
    // curvature too wide and the repaired flank too high, 21 for 9 counts).
    // A dead flank of 2.5 counts loses less than the noise lets a verdict
    // tell (and moves the finger little): it is left as it reads.
    struct Case {
        const char* what;
        double centre;
        int dead;
        bool found;
    };
    const Case cases[] = {
        {"dead flank, finger on a sample", 11.0, 12, true},
        {"dead flank of 2.5 counts, finger between two samples", 11.5, 13, false},
        {"no fault, finger between two samples", 11.5, -1, false},
        {"no fault, finger on a sample", 11.0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->deadSampleRepair = 1;
        start();
        wren::sim::GaussianNoise noise(23);
        const double sigma = 1.5 / 2.3548;
        auto frames = [&](int count, bool withFault) {
            for (int f = 0; f < count; ++f) {
                for (int i = 0; i < kPixels; ++i) {
                    const double d = (i - c.centre) / sigma;
                    double rise = 40.0 * std::exp(-0.5 * d * d);
                    if (withFault && i == c.dead) rise = 0.0;
                    line[i] = static_cast<int>(std::lround(100.0 + noise.next() + rise));
                }
                push();
            }
        };
        // The curvature from the healthy finger, then the fault.
        frames(60, false);
        frames(200, true);
        for (int i = 0; i < kPixels; ++i)
            EXPECT_EQ(history->GetDeadSamples().IsFaulty(i, kPixels), c.found && i == c.dead) << i;
        EXPECT_NEAR(DspHistoryDeadSamples::GetLogCurvature(), -1.0 / (sigma * sigma), 0.4);
        if (c.found) {
            // The repaired flank is the finger's, within the noise.
            const double d = (c.dead - c.centre) / sigma;
            EXPECT_NEAR(scaled(c.dead), 40.0 * std::exp(-0.5 * d * d) * history->GetGain(), 2.5);
        }
    }
}

TEST_F(RobustHistory, ADeadFlankIsSuspectUntilItsVerdictAndALiveOneIsNever) {
    // A finger 1.5 samples wide on a sample, with the flank beside its peak
    // dead: a fit through the flank reading 0 would learn the pulse far too
    // narrow. Until the curvature is learnt (this line, whose only other
    // triple reaches into the noise, teaches none) the narrow-finger rule
    // cannot judge the flank: it is suspect until the neighbours' mean
    // condemns it. Once the curvature is learnt (from the live fingers, on
    // and between samples, whose flanks are never suspect) the judge's own
    // evidence makes it suspect until its verdict; repaired, it is suspect
    // no longer. The curvature is shared by the stages, so the cases run in
    // this order, each in a fresh stage.
    struct Case {
        const char* what;
        double centre;
        int dead;    // -1: none
        int frames;  // of the finger
        bool found;  // a verdict of dead within them
    };
    const Case cases[] = {
        {"dead flank, nothing learnt", 11.0, 12, 40, true},
        {"no fault, finger between two samples", 11.5, -1, 200, false},
        {"no fault, finger off its sample", 11.3, -1, 200, false},
        {"dead flank below the peak, the curvature learnt", 11.0, 10, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->deadSampleRepair = 1;
        start();
        wren::sim::GaussianNoise noise(29);
        const double sigma = 1.5 / 2.3548;
        int verdictFrame = -1;
        for (int f = 0; f < c.frames; ++f) {
            for (int i = 0; i < kPixels; ++i) {
                const double d = (i - c.centre) / sigma;
                const double rise = i == c.dead ? 0.0 : 40.0 * std::exp(-0.5 * d * d);
                line[i] = static_cast<int>(std::lround(100.0 + noise.next() + rise));
            }
            push();
            const DspHistoryDeadSamples& stage = history->GetDeadSamples();
            const std::uint8_t* suspect = stage.GetSuspect();
            for (int i = 0; i < kPixels; ++i) {
                if (i != c.dead) {
                    ASSERT_EQ(suspect[i], 0) << "sample " << i << " frame " << f;
                }
            }
            if (c.dead < 0) continue;
            if (verdictFrame < 0 && stage.IsDead(c.dead)) verdictFrame = f;
            // The judge's evidence needs a frame or two.
            if (verdictFrame < 0 && f >= 2) {
                EXPECT_NE(suspect[c.dead], 0) << "frame " << f;
            } else if (verdictFrame >= 0 &&
                       f >= verdictFrame + DspHistoryDeadSamples::kSuspectFrames) {
                EXPECT_EQ(suspect[c.dead], 0) << "frame " << f;
            }
        }
        EXPECT_EQ(verdictFrame >= 0, c.found);
    }
}

TEST_F(RobustHistory, AtFourCountsOfNoiseOnlyADeadSampleIsFound) {
    // Fingers of 40 counts; at 4 counts of noise a narrow finger's flank or
    // the last samples beside the line's end read below their neighbours
    // often enough to pass the quiet line's tests (three frames in a row).
    // The verdicts follow the line's measured noise.
    struct Case {
        const char* what;
        double noise;   // counts
        double width;   // FWHM, samples
        double centre;  // samples
        int dead;
    };
    const Case cases[] = {
        {"narrow finger between two samples", 4.0, 1.5, 11.5, -1},
        {"narrow finger on a sample", 4.0, 1.5, 11.0, -1},
        {"finger at the line's end", 4.0, 2.2, 22.6, -1},
        {"finger beside the line's start", 4.0, 1.5, 0.8, -1},
        {"dead under a finger", 4.0, 3.0, 11.0, 11},
        {"dead beside a finger", 4.0, 3.0, 11.6, 11},
        {"dead under a finger, quiet line", 1.0, 3.0, 11.0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = std::make_unique<DspHistory>();
        Memory::getInstance()->deadSampleRepair = 1;
        start();
        wren::sim::GaussianNoise noise(37);
        const double sigma = c.width / 2.3548;
        int misjudged = 0;  // frames with a live sample taken for faulty
        int foundAt = -1;
        for (int f = 0; f < 600; ++f) {
            for (int i = 0; i < kPixels; ++i) {
                const double d = (i - c.centre) / sigma;
                double rise = 40.0 * std::exp(-0.5 * d * d);
                if (i == c.dead || f < 20) rise = 0.0;  // the touch lands at frame 20
                line[i] = static_cast<int>(std::lround(100.0 + c.noise * noise.next() + rise));
            }
            push();
            for (int i = 0; i < kPixels; ++i) {
                if (i != c.dead && history->GetDeadSamples().IsFaulty(i, kPixels)) {
                    ++misjudged;
                    break;
                }
            }
            if (foundAt < 0 && c.dead >= 0 && history->GetDeadSamples().IsDead(c.dead)) foundAt = f;
        }
        EXPECT_NEAR(history->GetDeadSamples().GetNoiseCounts(), c.noise, 0.15 * c.noise);
        EXPECT_EQ(misjudged, 0);
        if (c.dead < 0) continue;
        // Found within the most frames a verdict may take, and kept.
        EXPECT_GE(foundAt, 20);
        EXPECT_LE(foundAt, 20 + 2 * DspHistoryDeadSamples::kMostDeadFrames);
        EXPECT_TRUE(history->GetDeadSamples().IsDead(c.dead));
    }
}

TEST_F(RobustHistory, AQuietLineHasNoDeadSamples) {
    Memory::getInstance()->deadSampleRepair = 1;
    start();
    pushFrames(200);  // no noise at all: nothing moves, so nothing is dead
    for (int i = 0; i < kPixels; ++i) EXPECT_FALSE(history->GetDeadSamples().IsFaulty(i, kPixels));
}

TEST_F(RobustHistory, ABurstRepeatsTheLastQuietLineAndAFingerIsNoBurst) {
    Memory::getInstance()->burstGuard = 1;
    start();
    wren::sim::GaussianNoise noise(5);
    auto frame = [&](double sigma, int fingerAt) {
        for (int i = 0; i < kPixels; ++i) {
            const int d = i - fingerAt;
            const double bump = d == 0 ? 40 : d == 1 || d == -1 ? 28 : d == 2 || d == -2 ? 12 : 0;
            line[i] = static_cast<int>(std::lround(100.0 + sigma * noise.next() + bump));
        }
        push();
    };
    for (int f = 0; f < 200; ++f) frame(1.0, -10);
    // A finger landing in one frame moves five samples, not the median.
    frame(1.0, 12);
    EXPECT_GT(scaled(12), 25.0f);
    for (int f = 0; f < 20; ++f) frame(1.0, 12);
    std::vector<float> quiet(history->GetScaledValues(), history->GetScaledValues() + kPixels);
    for (int f = 0; f < 10; ++f) {
        frame(10.0, 12);
        for (int i = 0; i < kPixels; ++i) ASSERT_EQ(scaled(i), quiet[i]) << f << " " << i;
    }
    // The frames that trail the burst still repeat the quiet line; then the
    // line passes again.
    for (int f = 0; f < DspHistoryBurstGuard::kTrailFrames; ++f) {
        frame(1.0, 12);
        for (int i = 0; i < kPixels; ++i) ASSERT_EQ(scaled(i), quiet[i]) << f << " " << i;
    }
    frame(1.0, 12);
    EXPECT_NE(scaled(0), quiet[0]);
    EXPECT_GT(scaled(12), 25.0f);
}

// Frames of a noisy line that the guard handed on as the last quiet line
// (the same scaled values as the frame before, which noise never gives).
class BurstGuardOnANoisyLine : public RobustHistory {
  protected:
    // A frame of noise sigma with a Gaussian finger of fwhm samples (none
    // when fwhm is 0) at position centre, and a palm as wide at half height
    // as palmWidth (none when 0) at palmAt: flat, with edges of FWHM 2.
    void noisyFrame(double sigma, double centre, double fwhm, double palmAt = 0.0,
                    double palmWidth = 0.0) {
        constexpr double kEdgeSigma = 2.0 / 2.3548;
        for (int i = 0; i < kPixels; ++i) {
            const double d = fwhm > 0.0 ? (i - centre) / (fwhm / 2.3548) : 100.0;
            double bump = 40.0 * std::exp(-0.5 * d * d);
            const double beyond = std::fabs(i - palmAt) - (palmWidth / 2 - 1.0);
            if (palmWidth > 0.0)
                bump +=
                    beyond <= 0.0 ? 40.0 : 40.0 * std::exp(-0.5 * std::pow(beyond / kEdgeSigma, 2));
            line[i] = static_cast<int>(std::lround(100.0 + sigma * noise.next() + bump));
        }
        std::vector<float> before(history->GetScaledValues(), history->GetScaledValues() + kPixels);
        push();
        bool same = true;
        for (int i = 0; i < kPixels; ++i) same = same && scaled(i) == before[i];
        repeated += same ? 1 : 0;
    }
    wren::sim::GaussianNoise noise{11};
    int repeated = 0;
};

TEST_F(BurstGuardOnANoisyLine, StartsOnceTheLineHasABaselineAndFreezesNothing) {
    // The guard is on from the first frame, before the line has a baseline
    // (it reads 0 until two periods are in); at 2 counts of noise the line's
    // own noise is no burst once the baseline comes.
    Memory::getInstance()->burstGuard = 1;
    history->PollSlow();
    for (int poll = 0; poll < 40; ++poll) {
        for (int f = 0; f < kFramesPerPoll; ++f) noisyFrame(2.0, 0.0, 0.0);
        history->PollSlow();
        if (poll == 2) repeated = 0;  // from the first frames with a baseline on
    }
    EXPECT_TRUE(history->GetPixel(0).IsBaselineValid());
    EXPECT_EQ(repeated, 0);
}

TEST_F(BurstGuardOnANoisyLine, AFingerLandingAndMovingIsNoBurstAtAnyWidth) {
    // A wide finger covers close to half of a 24-sample line; landing and
    // moving, it changes those samples by more than the noise in every frame.
    Memory::getInstance()->burstGuard = 1;
    // (At 4 counts the rest of the line alone stands out in about one frame
    // of 200 by chance.)
    for (double sigma : {1.0, 2.0}) {
        for (double fwhm : {1.5, 3.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << "noise " << sigma << ", FWHM " << fwhm);
            history = std::make_unique<DspHistory>();
            start();
            for (int f = 0; f < 200; ++f) noisyFrame(sigma, 0.0, 0.0);
            repeated = 0;
            for (int stroke = 0; stroke < 20; ++stroke) {
                // Lands at a new place, moves 3 samples over 6 frames, lifts.
                const double at = 4.0 + (stroke * 7) % 14;
                for (int f = 0; f < 6; ++f) noisyFrame(sigma, at + 0.5 * f, fwhm);
                for (int f = 0; f < 4; ++f) noisyFrame(sigma, 0.0, 0.0);
            }
            EXPECT_EQ(repeated, 0);
            // ... while a burst of 10 counts on the same line is still held.
            repeated = 0;
            for (int f = 0; f < 10; ++f) noisyFrame(10.0, 12.0, fwhm);
            EXPECT_GE(repeated, 9);
        }
    }
}

TEST_F(BurstGuardOnANoisyLine, APalmLandingWithAFingerIsNoBurst) {
    // A palm of 30 to 45 mm and a finger landing in the same frame change
    // well over half of a 24-sample line at once, in two contiguous bumps of
    // one sign each; interference changes the samples with random signs.
    Memory::getInstance()->burstGuard = 1;
    const double sigma = 1.0;
    for (double fwhm : {1.5, 2.2, 3.0, 4.0}) {
        for (double palmWidth : {5.45, 6.0, 8.0}) {
            SCOPED_TRACE(testing::Message() << "FWHM " << fwhm << ", palm " << palmWidth);
            history = std::make_unique<DspHistory>();
            start();
            for (int f = 0; f < 200; ++f) noisyFrame(sigma, 0.0, 0.0);
            repeated = 0;
            for (int stroke = 0; stroke < 10; ++stroke) {
                const double at = 3.0 + stroke % 3;
                for (int f = 0; f < 20; ++f) noisyFrame(sigma, at, fwhm, 16.0, palmWidth);
                for (int f = 0; f < 10; ++f) noisyFrame(sigma, 0.0, 0.0);
            }
            EXPECT_EQ(repeated, 0);
            // ... while a burst of 10 counts over both is still held.
            for (int f = 0; f < 10; ++f) noisyFrame(sigma, 4.0, fwhm, 16.0, palmWidth);
            repeated = 0;
            for (int f = 0; f < 10; ++f) noisyFrame(10.0, 4.0, fwhm, 16.0, palmWidth);
            EXPECT_GE(repeated, 9);
        }
    }
}

TEST_F(RobustHistory, ALongBurstFreezesThenEmptiesTheLineAndLeavesTheBaselinesAsTheyWere) {
    // The robust profile's options; a finger held still for a few polls (its
    // baseline held), then interference of 25 counts for 80 frames, longer
    // than a finger may stay frozen (and shorter than the slow poll's
    // period, whose mean over the burst's noise would be noisy here).
    Memory* memory = Memory::getInstance();
    memory->glitchHoldCounts = 48;
    memory->stepCarryOver = 1;
    memory->touchBaselineHoldS = 900.0f;
    memory->burstGuard = 1;
    start();
    wren::sim::GaussianNoise noise(21);
    auto frame = [&](double sigma) {
        for (int i = 0; i < kPixels; ++i) {
            const int d = i - 11;
            const double bump = d == 0 ? 40 : d == 1 || d == -1 ? 28 : d == 2 || d == -2 ? 12 : 0;
            line[i] = static_cast<int>(std::lround(100.0 + sigma * noise.next() + bump)) & 255;
        }
        push();
    };
    for (int poll = 0; poll < 6; ++poll) {
        for (int f = 0; f < kFramesPerPoll; ++f) frame(1.0);
        history->PollSlow();
    }
    ASSERT_GT(history->GetTouchHold().GetHeldPolls(11), 0);
    std::vector<int> before(history->GetLineValues(), history->GetLineValues() + kPixels);
    std::vector<float> quiet(history->GetScaledValues(), history->GetScaledValues() + kPixels);
    constexpr int kBurstFrames = 80;
    for (int f = 0; f < kBurstFrames; ++f) {
        frame(25.0);
        for (int i = 0; i < kPixels; ++i) {
            const float expected = f < DspHistoryBurstGuard::kMaxHeldFrames ? quiet[i] : 0.0f;
            ASSERT_EQ(scaled(i), expected) << "frame " << f << ", sample " << i;
        }
    }
    // The trail frames stay empty; then the finger is back where it was,
    // every sample within the noise of its value before the burst: no jump
    // of the burst was carried into a baseline, no held pixel released.
    for (int f = 0; f < DspHistoryBurstGuard::kTrailFrames; ++f) {
        frame(1.0);
        EXPECT_EQ(scaled(11), 0.0f);
    }
    frame(1.0);
    EXPECT_GT(history->GetTouchHold().GetHeldPolls(11), 0);
    for (int i = 0; i < kPixels; ++i) EXPECT_NEAR(value(i), before[i], 5) << "sample " << i;
}

TEST_F(RobustHistory, ABurstThatNeverEndsIsTakenAsTheNewNoise) {
    Memory::getInstance()->burstGuard = 1;
    start();
    wren::sim::GaussianNoise noise(9);
    int held = 0;
    for (int f = 0; f < 400; ++f) {
        const double sigma = f < 100 ? 1.0 : 10.0;
        for (int i = 0; i < kPixels; ++i)
            line[i] = static_cast<int>(std::lround(100.0 + sigma * noise.next()));
        std::vector<float> before(history->GetScaledValues(), history->GetScaledValues() + kPixels);
        push();
        if (f >= 300) {
            bool same = true;
            for (int i = 0; i < kPixels; ++i) same = same && scaled(i) == before[i];
            if (same) ++held;
        }
    }
    // Once the level has learnt the new noise, frames pass (a few may still
    // stand out).
    EXPECT_LT(held, 10);
}

TEST(DspHistoryWideObjects, RemovesFlatObjectsWithTheirFlanksAndKeepsFingers) {
    struct Case {
        const char* what;
        std::vector<float> line;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"palm of 8 samples",
         {0, 1, 8, 22, 30, 31, 30, 29, 31, 30, 30, 22, 9, 1, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"finger (Gaussian, FWHM 3)",
         {0, 0, 0.5f, 4, 17, 30, 40, 30, 17, 4, 0.5f, 0, 0, 0, 0, 0},
         {0, 0, 0.5f, 4, 17, 30, 40, 30, 17, 4, 0.5f, 0, 0, 0, 0, 0}},
        {"two fingers four samples apart (FWHM 3)",
         {0, 0, 1, 12, 29, 41, 32, 23, 32, 41, 29, 12, 1, 0, 0, 0},
         {0, 0, 1, 12, 29, 41, 32, 23, 32, 41, 29, 12, 1, 0, 0, 0}},
        {"palm with a finger beside it",
         {0, 10, 30, 31, 30, 30, 31, 30, 12, 8, 20, 40, 20, 4, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 20, 40, 20, 4, 0, 0}},
        {"palm reaching the end of the line",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 20, 30, 30, 31, 30, 30},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"flat noise below the height that counts",
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        DspHistoryWideObjects wide;
        for (int frame = 0; frame < 2 * DspHistoryWideObjects::kDecisionFrames; ++frame) {
            std::vector<float> values = c.line;
            wide.Remove(values.data(), static_cast<int>(values.size()), 6.0f, 4.5f, 9.0f);
            EXPECT_EQ(values, c.expected) << c.what << ", frame " << frame;
        }
    }
    DspHistoryWideObjects off;
    std::vector<float> palm = cases[0].line;
    off.Remove(palm.data(), static_cast<int>(palm.size()), 0.0f, 4.5f, 9.0f);
    EXPECT_EQ(palm, cases[0].line) << "0 is off";
}

// Two fingers as far apart as they are wide (FWHM 3, 3 samples) make a bump
// as wide and nearly as flat as a palm's. One that lands beside a finger
// already down continues that finger and stays, in every frame; a palm that
// lands, rests and lifts (its height ramping) is removed in every frame.
TEST(DspHistoryWideObjects, FollowsObjectsFromFrameToFrame) {
    const std::vector<float> one = {0, 0, 0, 1, 12, 30, 40, 30, 12, 1, 0, 0, 0, 0, 0, 0};
    const std::vector<float> two = {0, 0, 0, 1, 12, 30, 42, 41, 41, 42, 30, 12, 1, 0, 0, 0};
    const std::vector<float> palm = {0, 0, 1, 10, 30, 40, 41, 40, 39, 40, 41, 30, 10, 1, 0, 0};
    DspHistoryWideObjects wide;
    for (int frame = 0; frame < 3 * DspHistoryWideObjects::kDecisionFrames; ++frame) {
        std::vector<float> values = frame < DspHistoryWideObjects::kDecisionFrames ? one : two;
        const std::vector<float> expected = values;
        wide.Remove(values.data(), static_cast<int>(values.size()), 6.0f, 4.5f, 9.0f);
        EXPECT_EQ(values, expected) << "frame " << frame;
    }
    EXPECT_EQ(wide.GetPalmCount(), 0);

    DspHistoryWideObjects palms;
    const float levels[] = {0.25f, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0.25f};
    for (float level : levels) {
        std::vector<float> values = palm;
        for (float& v : values) v *= level;
        palms.Remove(values.data(), static_cast<int>(values.size()), 6.0f, 4.5f, 9.0f);
        EXPECT_EQ(values, std::vector<float>(palm.size(), 0.0f)) << "level " << level;
    }
    EXPECT_EQ(palms.GetPalmCount(), 1);
}

// Two linked lines, A judged first in each frame, as the splitter pushes
// them. A palm is wide on both; two fingers side by side are wide on one
// line and one narrow bump on the other; what shows of a palm over the
// line's end is wide when the other line shows the rest of it.
TEST(DspHistoryWideObjects, ReadsWhatTheOtherLineShows) {
    const std::vector<float> pair = {0, 0, 0, 1, 12, 30, 42, 41, 41, 42, 30, 12, 1, 0, 0, 0};
    // Flat or rounded on top, where two fingers apart on both lines dip in
    // the middle of each.
    const std::vector<float> palm = {0, 0, 1, 10, 30, 40, 40, 41, 41, 40, 40, 30, 10, 1, 0, 0};
    const std::vector<float> narrow = {0, 0, 0, 0, 1, 12, 30, 60, 30, 12, 1, 0, 0, 0, 0, 0};
    // Half a palm at the line's end: too little of it to be wide alone.
    const std::vector<float> cut = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 30, 40, 41, 40};
    struct Case {
        const char* what;
        std::vector<float> lineA;
        std::vector<float> lineB;
        bool removedA;  // after the verdict
        bool removedB;
    };
    const Case cases[] = {
        {"palm", palm, palm, true, true},
        {"two fingers side by side", pair, narrow, false, false},
        {"palm over the end of line B", palm, cut, true, true},
    };
    for (const Case& c : cases) {
        DspHistoryWideObjects a;
        DspHistoryWideObjects b;
        a.SetOtherLine(&b);
        b.SetOtherLine(&a);
        // Frames the pair is held off while line B's narrow bump is read.
        int heldA = 0;
        for (int frame = 0; frame < 3 * DspHistoryWideObjects::kDecisionFrames; ++frame) {
            std::vector<float> valuesA = c.lineA;
            std::vector<float> valuesB = c.lineB;
            a.Remove(valuesA.data(), static_cast<int>(valuesA.size()), 6.0f, 4.5f, 9.0f);
            b.Remove(valuesB.data(), static_cast<int>(valuesB.size()), 6.0f, 4.5f, 9.0f);
            const bool goneA = valuesA == std::vector<float>(valuesA.size(), 0.0f);
            const bool goneB = valuesB == std::vector<float>(valuesB.size(), 0.0f);
            if (frame >= DspHistoryWideObjects::kDecisionFrames) {
                EXPECT_EQ(goneA, c.removedA) << c.what << ", frame " << frame;
                EXPECT_EQ(goneB, c.removedB) << c.what << ", frame " << frame;
            } else {
                EXPECT_TRUE(!c.removedA || goneA) << c.what << ", landing frame " << frame;
                EXPECT_TRUE(!c.removedB || goneB) << c.what << ", landing frame " << frame;
                heldA += goneA ? 1 : 0;
            }
        }
        if (!c.removedA) {
            EXPECT_LE(heldA, DspHistoryWideObjects::kReleaseFrames) << c.what;
        }
        EXPECT_EQ(a.GetPalmCount(), c.removedA ? 1 : 0) << c.what;
    }
}

// Two fingers of FWHM 3, 3 samples apart, about centre on a line, and a
// palm 6 samples wide: the same width, both flat within 6 %; the pair's top
// dips in the middle, the palm's does not.
double diagonalPairAt(int i, double centre) {
    const double sigma = 3.0 / 2.3548;
    const double a = (i - centre + 1.5) / sigma;
    const double b = (i - centre - 1.5) / sigma;
    return 40.0 * (std::exp(-0.5 * a * a) + std::exp(-0.5 * b * b));
}

double sixSamplePalmAt(int i, double centre) {
    const double edgeSigma = 2.0 / 2.3548;
    const double beyond = std::fabs(i - centre) - (3.0 - edgeSigma * 1.1774);
    return beyond <= 0.0 ? 40.0 : 40.0 * std::exp(-0.5 * std::pow(beyond / edgeSigma, 2));
}

TEST(DspHistoryWideObjects, TwoFingersLandingDiagonallyAreNoPalm) {
    constexpr int kSamples = 24;
    auto pair = diagonalPairAt;
    auto palm = sixSamplePalmAt;
    for (bool twoFingers : {true, false}) {
        for (double noiseCounts : {0.0, 1.0}) {
            for (std::uint64_t seed = 1; seed <= (noiseCounts > 0.0 ? 6 : 1); ++seed) {
                SCOPED_TRACE(testing::Message() << (twoFingers ? "two fingers" : "palm")
                                                << ", noise " << noiseCounts << ", seed " << seed);
                wren::sim::GaussianNoise noise(seed);
                DspHistoryWideObjects a;
                DspHistoryWideObjects b;
                a.SetOtherLine(&b);
                b.SetOtherLine(&a);
                int shownFrames = 0;
                constexpr int kFrames = 2 * DspHistoryWideObjects::kMaxDecisionFrames;
                for (int frame = 0; frame < kFrames; ++frame) {
                    float valuesA[kSamples];
                    float valuesB[kSamples];
                    // Sampled at two phases, a quarter of a sample apart.
                    for (int i = 0; i < kSamples; ++i) {
                        valuesA[i] =
                            static_cast<float>((twoFingers ? pair(i, 11.0) : palm(i, 11.0)) +
                                               noiseCounts * noise.next());
                        valuesB[i] =
                            static_cast<float>((twoFingers ? pair(i, 12.25) : palm(i, 12.25)) +
                                               noiseCounts * noise.next());
                    }
                    a.Remove(valuesA, kSamples, 5.0f, 4.5f, 9.0f);
                    b.Remove(valuesB, kSamples, 5.0f, 4.5f, 9.0f);
                    const bool shown = valuesA[11] > 0.0f && valuesB[12] > 0.0f;
                    if (!twoFingers) {
                        EXPECT_FALSE(shown) << "frame " << frame;
                    }
                    shownFrames += shown ? 1 : 0;
                }
                if (twoFingers) {
                    // Held off while the verdict waits, then shown for good.
                    EXPECT_GE(shownFrames, kFrames - DspHistoryWideObjects::kMaxDecisionFrames);
                    EXPECT_EQ(a.GetPalmCount() + b.GetPalmCount(), 0);
                } else {
                    EXPECT_EQ(a.GetPalmCount(), 1);
                    EXPECT_EQ(b.GetPalmCount(), 1);
                }
            }
        }
    }
}

TEST(DspHistoryWideObjects, APalmLandingBesideTwoFingersHeldIsStillAPalm) {
    // The pair's two tops, once judged, are shown to the other line only
    // while it may still be judging its side of them: a palm landing later
    // beside the held pair, on both lines, is judged by its own top.
    constexpr int kSamples = 40;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        wren::sim::GaussianNoise noise(seed);
        DspHistoryWideObjects a;
        DspHistoryWideObjects b;
        a.SetOtherLine(&b);
        b.SetOtherLine(&a);
        constexpr int kPalmFrom = 3 * DspHistoryWideObjects::kMaxDecisionFrames;
        for (int frame = 0; frame < kPalmFrom + 2 * DspHistoryWideObjects::kMaxDecisionFrames;
             ++frame) {
            float valuesA[kSamples];
            float valuesB[kSamples];
            for (int i = 0; i < kSamples; ++i) {
                const bool palm = frame >= kPalmFrom;
                valuesA[i] =
                    static_cast<float>(diagonalPairAt(i, 10.0) +
                                       (palm ? sixSamplePalmAt(i, 28.0) : 0.0) + noise.next());
                valuesB[i] =
                    static_cast<float>(diagonalPairAt(i, 10.25) +
                                       (palm ? sixSamplePalmAt(i, 28.25) : 0.0) + noise.next());
            }
            a.Remove(valuesA, kSamples, 5.0f, 4.5f, 9.0f);
            b.Remove(valuesB, kSamples, 5.0f, 4.5f, 9.0f);
            if (frame >= DspHistoryWideObjects::kMaxDecisionFrames) {
                EXPECT_GT(valuesA[10], 0.0f) << "frame " << frame;
                EXPECT_GT(valuesB[10], 0.0f) << "frame " << frame;
            }
            if (frame >= kPalmFrom) {
                EXPECT_EQ(valuesA[28], 0.0f) << "frame " << frame;
                EXPECT_EQ(valuesB[28], 0.0f) << "frame " << frame;
            }
        }
        EXPECT_EQ(a.GetPalmCount(), 1);
        EXPECT_EQ(b.GetPalmCount(), 1);
    }
}

TEST(DspHistoryWideObjects, TopCurvatureIsTheLeastSquaresParabolasCoefficient) {
    // y = 3 + 0.5 u - 0.2 u^2 with u = i - 4.3 is fitted exactly, whatever
    // the samples (three or more) and the centre's phase.
    float values[10];
    for (int i = 0; i < 10; ++i) {
        const double u = i - 4.3;
        values[i] = static_cast<float>(3.0 + 0.5 * u - 0.2 * u * u);
    }
    EXPECT_NEAR(DspHistoryWideObjects::TopCurvature(values, 2, 6, 4.3f), -0.2f, 1e-4f);
    EXPECT_NEAR(DspHistoryWideObjects::TopCurvature(values, 3, 5, 4.3f), -0.2f, 1e-4f);
    EXPECT_EQ(DspHistoryWideObjects::TopCurvature(values, 3, 4, 4.3f), 0.0f);
}

TEST(DspHistoryWideObjects, MeasuresWidthAndFlatTopBetweenInterpolatedCrossings) {
    // A plateau of 4 samples at 40 with flanks at 20 (half height) and 0.
    const float values[] = {0, 0, 20, 40, 40, 40, 40, 20, 0, 0};
    const DspHistoryWideObjects::Shape shape = DspHistoryWideObjects::Measure(values, 0, 9, 3);
    EXPECT_EQ(shape.first, 2);
    EXPECT_EQ(shape.last, 7);
    EXPECT_FLOAT_EQ(shape.top, 40.0f);
    EXPECT_FLOAT_EQ(shape.widthSamples, 5.0f);  // 2.0 .. 7.0
    EXPECT_FLOAT_EQ(shape.flatSamples, 3.4f);   // 2.8 .. 6.2 at 36
}

TEST(DspHistoryWideObjects, NoiseLowInAFlatTopDoesNotEndIt) {
    // A plateau at 40 from sample 2 to 11 with up to two samples in a row
    // low in the noise (below 36, 90 % of the top) keeps its whole flat top,
    // 1.9 .. 11.1 at 36; three in a row end it (1.9 .. 5.8).
    struct Case {
        const char* what;
        std::vector<float> values;
        float flatSamples;
    };
    const Case cases[] = {
        {"flat", {0, 0, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 0, 0}, 9.2f},
        {"one low", {0, 0, 40, 40, 40, 40, 35, 40, 40, 40, 40, 40, 0, 0}, 9.2f},
        {"two low", {0, 0, 40, 40, 40, 40, 35, 34, 40, 40, 40, 40, 0, 0}, 9.2f},
        {"three low", {0, 0, 40, 40, 40, 40, 35, 34, 35, 40, 40, 40, 0, 0}, 3.9f},
    };
    for (const Case& c : cases) {
        const DspHistoryWideObjects::Shape shape =
            DspHistoryWideObjects::Measure(c.values.data(), 0, 13, 2);
        EXPECT_NEAR(shape.flatSamples, c.flatSamples, 1e-4f) << c.what;
    }
}

// The bump search skips the quiet line four samples a step where the
// machine can: from every start on lines of every length up to 21 samples
// (whole steps, a tail, both), with samples at the level, just above it,
// below 0 and NaN, it must find what the plain loop finds.
TEST(DspHistoryWideObjects, NextAboveMatchesThePlainForm) {
    constexpr float kLevel = 4.5f;
    const float kinds[] = {0.0f, -3.0f, kLevel, std::nextafter(kLevel, 10.0f), 30.0f, NAN};
    std::uint32_t state = 17;
    auto pick = [&state](int count) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(count));
    };
    for (int n = 0; n <= 21; ++n) {
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<float> values(n + 4, 30.0f);  // above the level past the line's end
            // Mostly quiet, as a line is; a sample above the level now and then.
            for (int k = 0; k < n; ++k) values[k] = kinds[pick(8) < 6 ? pick(3) : pick(6)];
            for (int i = 0; i <= n; ++i) {
                ASSERT_EQ(DspHistoryWideObjects::NextAbove(values.data(), i, n, kLevel),
                          DspHistoryWideObjects::NextAbovePlain(values.data(), i, n, kLevel))
                    << "n " << n << " from " << i << " trial " << trial;
            }
        }
    }
    const float line[] = {0.0f, kLevel, NAN, -1.0f, 0.0f, 2.0f, 4.6f, 9.0f};
    EXPECT_EQ(DspHistoryWideObjects::NextAbovePlain(line, 0, 8, kLevel), 6);
    EXPECT_EQ(DspHistoryWideObjects::NextAbovePlain(line, 0, 6, kLevel), 6);  // none: n
    EXPECT_EQ(DspHistoryWideObjects::NextAbovePlain(line, 7, 8, kLevel), 7);
}

// The stillness pass takes eight samples a step where the machine can: over
// every line length (whole steps, a tail, both), the first frame (no reading
// yet), readings that stay for longer than kStillFrames, changes beyond
// kLargestChange and through the byte's ends, values at and beside +-touch
// and beyond 16 bits, it must give what the plain form gives.
TEST(DspHistoryDeadSamples, StillnessPassMatchesThePlainForm) {
    using Dead = DspHistoryDeadSamples;
    wren::sim::GaussianNoise random(17);
    constexpr int kTouch = 9;
    const int edgeValues[] = {-kTouch, -kTouch + 1, kTouch - 1, kTouch, 40000, -40000, 32767, 0};
    for (int n : {1, 7, 8, 9, 31, 32, 33, 64, 127, 128}) {
        std::int16_t fastReadings[Dead::kMaxPixels];
        std::int16_t plainReadings[Dead::kMaxPixels];
        std::int16_t fastFrames[Dead::kMaxPixels] = {};
        std::int16_t plainFrames[Dead::kMaxPixels] = {};
        for (int i = 0; i < n; ++i) fastReadings[i] = plainReadings[i] = -1;
        std::vector<int> samples(n, 0);
        std::vector<int> values(n, 0);
        bool reachedLimit = false;
        for (int frame = 0; frame < 2 * Dead::kStillFrames + 20; ++frame) {
            for (int i = 0; i < n; ++i) {
                // A third of the samples stay still; the rest jump around,
                // some by whole bytes (only the low 8 bits count).
                if (i % 3 != 0 || frame == 40) {
                    samples[i] = static_cast<int>(random.uniform() * 700.0) - 200;
                }
                values[i] = random.uniform() < 0.3
                                ? edgeValues[static_cast<int>(random.uniform() * 8.0)]
                                : static_cast<int>(random.next() * 12.0);
            }
            const Dead::StillnessPass fast = Dead::TrackStillness(
                samples.data(), values.data(), fastReadings, fastFrames, n, kTouch);
            const Dead::StillnessPass plain = Dead::TrackStillnessPlain(
                samples.data(), values.data(), plainReadings, plainFrames, n, kTouch);
            ASSERT_EQ(fast.still, plain.still) << "n " << n << " frame " << frame;
            ASSERT_EQ(fast.highest, plain.highest) << "n " << n << " frame " << frame;
            ASSERT_EQ(fast.changes, plain.changes) << "n " << n << " frame " << frame;
            ASSERT_EQ(fast.counted, plain.counted) << "n " << n << " frame " << frame;
            reachedLimit = reachedLimit || plain.still > 0;
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(fastReadings[i], plainReadings[i]) << "n " << n << " sample " << i;
                ASSERT_EQ(fastFrames[i], plainFrames[i]) << "n " << n << " sample " << i;
            }
        }
        // The still third reached the limit.
        EXPECT_TRUE(reachedLimit) << "n " << n;
    }
}

// The plain form by hand, on one small line: what each field counts.
TEST(DspHistoryDeadSamples, StillnessPassCountsWhatItSays) {
    using Dead = DspHistoryDeadSamples;
    std::int16_t readings[4] = {10, 20, -1, 250};
    std::int16_t frames[4] = {Dead::kStillFrames - 1, 5, 0, Dead::kStillFrames};
    const int samples[4] = {10 + 256, 60, 7, 250};  // still, +40, first, still
    const int values[4] = {3, -3, 5, 100000};
    const Dead::StillnessPass pass =
        Dead::TrackStillnessPlain(samples, values, readings, frames, 4, 5);
    EXPECT_EQ(frames[0], Dead::kStillFrames);
    EXPECT_EQ(frames[1], 0);
    EXPECT_EQ(frames[2], 0);
    EXPECT_EQ(frames[3], Dead::kStillFrames);
    EXPECT_EQ(pass.still, 2);
    EXPECT_EQ(pass.counted, 2);  // 3 and -3 lie within +-5; 5 does not
    EXPECT_EQ(pass.changes, 0 + Dead::kLargestChange);
    EXPECT_EQ(pass.highest, Dead::kHighestLimit);
    EXPECT_EQ(readings[0], 10);
    EXPECT_EQ(readings[2], 7);
}

// Over every span of lines up to 40 samples, with one value set anywhere
// (inside the span, just outside it at either end, nowhere), the vector
// form of the evidence test answers as the plain loop does.
TEST(DspHistoryDeadSamples, AnyNonZeroMatchesThePlainForm) {
    using Dead = DspHistoryDeadSamples;
    for (int n = 1; n <= 40; ++n) {
        for (int set = -1; set < n; ++set) {
            std::vector<int> values(n, 0);
            if (set >= 0) values[set] = set % 2 == 0 ? 1 : -7;
            for (int first = 0; first < n; ++first) {
                for (int last = first; last < n; ++last) {
                    ASSERT_EQ(Dead::AnyNonZero(values.data(), first, last),
                              Dead::AnyNonZeroPlain(values.data(), first, last))
                        << n << " " << set << " " << first << ".." << last;
                    ASSERT_EQ(Dead::AnyNonZeroPlain(values.data(), first, last),
                              set >= first && set <= last);
                }
            }
        }
    }
}

// The verdicts' screen takes four samples a step where the machine can: on
// lines of touched and untouched samples, with values at touch and one
// below, equal neighbours (at or below both counts), over every span of the
// line (whole steps, a tail, both), it must list what the plain form lists.
TEST(DspHistoryDeadSamples, LowBesideTouchMatchesThePlainForm) {
    using Dead = DspHistoryDeadSamples;
    constexpr int kTouch = 9;
    const int kinds[] = {0, -3, kTouch - 1, kTouch, kTouch + 1, 30, 31, 4};
    std::uint32_t state = 23;
    auto pick = [&state](int count) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(count));
    };
    for (int n : {3, 4, 5, 6, 7, 9, 12, 33, 64, 128}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<int> values(n);
            for (int& value : values) value = kinds[pick(8)];
            for (int first = 1; first <= n - 2; ++first) {
                for (int last = first; last <= n - 2; last += 1 + last / 16) {
                    std::vector<int> want(n, -1), got(n, -1);
                    const int wantCount =
                        Dead::LowBesideTouchPlain(values.data(), first, last, kTouch, want.data());
                    const int gotCount =
                        Dead::LowBesideTouch(values.data(), first, last, kTouch, got.data());
                    ASSERT_EQ(gotCount, wantCount) << n << " " << first << ".." << last;
                    ASSERT_EQ(got, want) << n << " " << first << ".." << last;
                }
            }
        }
    }
    // By hand: 1 lies below both and beside a touch; 3 equals its lower
    // neighbour; 5 is below both but neither neighbour is a touch; 7 lies
    // between its neighbours.
    const int line[] = {kTouch, 2, kTouch, 4, 4, 1, 8, 20, 30, 0};
    int found[10] = {};
    ASSERT_EQ(Dead::LowBesideTouchPlain(line, 1, 8, kTouch, found), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 3);
}

}  // namespace
