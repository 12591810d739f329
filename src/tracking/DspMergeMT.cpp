// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspMergeMT.h"

#include "Memory.h"

namespace {
// The second and third arguments of SmoothMT::push: the chain always passes
// 2 and 1 there, and the smoother ignores both.
constexpr int kIgnoredPushArgument2 = 2;
constexpr int kIgnoredPushArgument3 = 1;
}  // namespace

DspMergeMT::DspMergeMT() {
    installState();
}

DspMergeMT::~DspMergeMT() {
    DualTouchState* const own[kStateCount] = {&noFingerProcessor, &oneFingerProcessor,
                                              &dualFingerProcessor, &sameLineProcessor};
    for (int i = 0; i < kStateCount; ++i) {
        if (State[i] == own[i]) State[i] = (i == 0) ? static_cast<DualTouchState*>(&p1) : nullptr;
    }
}

DspPeak2D DspMergeMT::clearedPair() {
    DspPeak2D pair;
    pair.Clear();
    return pair;
}

void DspMergeMT::installState() {
    State[DualFingerPreProcess::NoFinger] = &noFingerProcessor;
    State[DualFingerPreProcess::OneFinger] = &oneFingerProcessor;
    State[DualFingerPreProcess::DualFinger] = &dualFingerProcessor;
    State[DualFingerPreProcess::DualFingerSameLine] = &sameLineProcessor;
}

void DspMergeMT::push(int, int, bool lastLine, DspPeak const& primary, DspPeak const& secondary,
                      float, float high) {
    if (!lastLine) {
        primaryA.Set(primary);
        secondaryA.Set(secondary);
        thresholdA = high;
        return;
    }
    mergeFrame(primary, secondary, high);
}

void DspMergeMT::mergeFrame(DspPeak const& primaryB, DspPeak const& secondaryB, float thresholdB) {
    primaryPair.Init(primaryA, primaryB);
    secondaryPair.Init(secondaryA, secondaryB);
    Line* track1 = lineManager->getLine1();
    Line* track2 = lineManager->getLine2();
    touchState =
        preProcess.preProc(primaryPair, secondaryPair, track1, track2, thresholdA, thresholdB);
    // preProc yields 0..3; anything else would index past the table.
    if (touchState < 0 || touchState >= kStateCount) touchState = DualFingerPreProcess::NoFinger;
    current1 = &preProcess.getPoint1();
    current2 = &preProcess.getPoint2();

    if (State[touchState] == nullptr) installState();
    DualTouchState* processor = State[touchState];
    processor->process(*current1, *current2, track1, track2);
    current1 = &processor->getPoint1();
    current2 = &processor->getPoint2();

    // Track x is the A coordinate, y the B coordinate.
    pointerAB1.init(current1->state, static_cast<float>(current1->x),
                    static_cast<float>(current1->y));
    pointerAB2.init(current2->state, static_cast<float>(current2->x),
                    static_cast<float>(current2->y));
    // Finger 2's smoother writes the output with what finger 1's left in
    // SmoothMT::pointer1, so finger 1 goes first.
    smooth1.push(pointerAB1, kIgnoredPushArgument2, kIgnoredPushArgument3, SmoothMT::kRoleFinger1);
    smooth2.push(pointerAB2, kIgnoredPushArgument2, kIgnoredPushArgument3, SmoothMT::kRoleFinger2);
}

void DspMergeMT::PollSlow() {
    lineManager->configure(Memory::getInstance()->framesPerPoll);
    const bool hold = Memory::getInstance()->holdMergedCoordinate == 1;
    preProcess.setHoldMergedCoordinate(hold);
    sameLineProcessor.setHoldMergedCoordinate(hold);
    dualFingerProcessor.setHoldMergedCoordinate(hold);
    preProcess.setTrackedPeakShare(Memory::getInstance()->trackedPeakShare);
    smooth1.PollSlow();
    smooth2.PollSlow();
}
