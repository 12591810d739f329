// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Two fingers scripted frame by frame through the pre-processing and the
// touch-state processors, as the dual-touch merge drives them: finger 1 lands,
// finger 2 joins, they approach and cross on line A, separate, finger 2 lifts,
// then finger 1. Each must keep its output number throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DspPeak.h"
#include "DspPeak2D.h"
#include "DualFingerPreProcess.h"
#include "DualTouchState.h"
#include "LineManager.h"
#include "StateDualFingerProcessor.h"
#include "StateDualFingerSameLineProcessor.h"
#include "StateNoFingerProcessor.h"
#include "StateOneFingerProcessor.h"

namespace {

constexpr float kThreshold = 10.0f;
// Two peaks on one line closer than this show as one peak at their mean.
constexpr float kLineResolution = 0.05f;

struct Touch {
    bool down = false;
    float x = 0.0f, y = 0.0f;      // sensor position
    float onA = 0.0f, onB = 0.0f;  // peak heights on line A and line B
};

struct Peak {
    float pos, value;
};

// The strongest and second-strongest peak one line shows for the touches.
void linePeaks(std::vector<Peak> peaks, DspPeak& primary, DspPeak& secondary) {
    if (peaks.size() == 2 && std::fabs(peaks[0].pos - peaks[1].pos) < kLineResolution) {
        peaks = {{(peaks[0].pos + peaks[1].pos) / 2.0f, peaks[0].value + peaks[1].value}};
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const Peak& a, const Peak& b) { return a.value > b.value; });
    primary.Clear();
    secondary.Clear();
    if (peaks.size() > 0) primary.Set(1, peaks[0].pos, peaks[0].value);
    if (peaks.size() > 1) secondary.Set(2, peaks[1].pos, peaks[1].value);
}

class TwoFingerScenario : public ::testing::Test {
  protected:
    // Runs one frame; returns its touch state.
    int frame(const Touch& f1, const Touch& f2) {
        std::vector<Peak> onA;
        std::vector<Peak> onB;
        for (const Touch* t : {&f1, &f2}) {
            if (!t->down) continue;
            onA.push_back({t->x, t->onA});
            onB.push_back({t->y, t->onB});
        }
        DspPeak primaryA, secondaryA, primaryB, secondaryB;
        linePeaks(onA, primaryA, secondaryA);
        linePeaks(onB, primaryB, secondaryB);
        DspPeak2D primaryPair;
        DspPeak2D secondaryPair;
        primaryPair.Clear();
        secondaryPair.Clear();
        primaryPair.Init(primaryA, primaryB);
        secondaryPair.Init(secondaryA, secondaryB);

        Line* track1 = lines->getLine1();
        Line* track2 = lines->getLine2();
        const int state =
            pre.preProc(primaryPair, secondaryPair, track1, track2, kThreshold, kThreshold);
        DualTouchState* processor = table[state];
        processor->process(pre.getPoint1(), pre.getPoint2(), track1, track2);
        out1 = processor->getPoint1();
        out2 = processor->getPoint2();
        return state;
    }

    LineManager* lines = LineManager::getInstance();
    DualFingerPreProcess pre;
    StateNoFingerProcessor noFinger;
    StateOneFingerProcessor oneFinger;
    StateDualFingerProcessor dualFinger;
    StateDualFingerSameLineProcessor sameLine;
    DualTouchState* const table[4] = {&noFinger, &oneFinger, &dualFinger, &sameLine};
    Point out1;
    Point out2;
};

TEST_F(TwoFingerScenario, EachFingerKeepsItsTrack) {
    // 78 frames per poll: numDiscardDots 6 and numBreakPoints 4, whatever ran before.
    lines->configure(78);
    lines->getLine1()->clear();
    lines->getLine2()->clear();
    int ghostFrames = 0;
    int sameLineFrames = 0;
    for (int k = -3; k <= 36; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Finger 1 moves right along y ~ 0.3, finger 2 left along y ~ 0.7; their x meet at k 10.
        Touch f1{k <= 30, 0.30f + 0.02f * k, 0.30f + 0.002f * k, 60.0f, 60.0f};
        Touch f2{k >= 0 && k <= 20, 0.70f - 0.02f * k, 0.70f - 0.002f * k, 50.0f, 40.0f};
        // On these frames finger 2 is the stronger one on line A only, so the
        // strength pairing of the peaks is the ghost.
        const bool ghost = f2.down && (k <= 6 || k >= 15);
        if (ghost) f2.onA = 70.0f;
        const bool crossing = f2.down && std::fabs(f1.x - f2.x) < kLineResolution;

        const int state = frame(f1, f2);

        int expectedState = DualFingerPreProcess::NoFinger;
        if (f1.down && f2.down) {
            expectedState = crossing ? DualFingerPreProcess::DualFingerSameLine
                                     : DualFingerPreProcess::DualFinger;
        } else if (f1.down) {
            expectedState = DualFingerPreProcess::OneFinger;
        }
        EXPECT_EQ(state, expectedState);
        if (state == DualFingerPreProcess::DualFinger && ghost) ++ghostFrames;
        if (state == DualFingerPreProcess::DualFingerSameLine) ++sameLineFrames;

        const float shownX1 = crossing ? (f1.x + f2.x) / 2.0f : f1.x;
        const float shownX2 = crossing ? (f1.x + f2.x) / 2.0f : f2.x;
        EXPECT_EQ(out1.state, f1.down ? 2 : 0);
        EXPECT_EQ(out2.state, f2.down ? 2 : 0);
        if (f1.down) {
            EXPECT_NEAR(out1.x, shownX1, 1e-6);
            EXPECT_NEAR(out1.y, f1.y, 1e-6);
        }
        if (f2.down) {
            EXPECT_NEAR(out2.x, shownX2, 1e-6);
            EXPECT_NEAR(out2.y, f2.y, 1e-6);
        }

        // Finger 2's track outlives its lift by numBreakPoints (4) frames.
        if (k >= 21 && k <= 24) {
            EXPECT_GT(lines->getLine2()->getLength(), 0);
        }
        if (k >= 25) {
            EXPECT_EQ(lines->getLine2()->getLength(), 0);
        }
        if (k >= 31 && k <= 34) {
            EXPECT_GT(lines->getLine1()->getLength(), 0);
        }
        if (k >= 35) {
            EXPECT_EQ(lines->getLine1()->getLength(), 0);
        }
    }
    // The script really exercised the ghost pairing and the crossing.
    EXPECT_GE(ghostFrames, 10);
    EXPECT_EQ(sameLineFrames, 3);
}

}  // namespace
