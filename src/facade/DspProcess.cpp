// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspProcess.h"

#include "DspCalibrate.h"
#include "LineManager.h"
#include "Memory.h"
#include "TimeUtil.h"

DspProcess::DspProcess() {
    DspCalibrate::getInstance()->Calibrate();
}

void DspProcess::Push(int length, int sampleWidth, const unsigned char* frame) {
    ++frameCounter;
    DspSplitter::push(length, sampleWidth, frame);
}

void DspProcess::updateHistory() {
    const std::int64_t now = TimeUtil::currentTimeMillis();
    // A clock that went backwards gives a negative difference: not elapsed.
    if (now - lastTickMs <= kTickIntervalMs) return;
    // A second reading, not `now`, and it must stay one: every reading moves
    // the clock's day count on, and a time source that advances on each
    // reading (a replay or a host stepping its clock per read) sees two
    // readings on a tick frame. Where the next tick falls, and so every later
    // slow poll and output record, depends on it.
    lastTickMs = TimeUtil::currentTimeMillis();
    pollToggle = (pollToggle + 1) % 2;
    if (pollToggle == 0) LocalPollSlow();
}

void DspProcess::UpdateInputQueue() {
    framesLastPeriod = frameCounter;
    frameCounter = 0;
}

void DspProcess::LocalPollSlow() {
    UpdateInputQueue();
    // Written before any stage polls, so every stage that reads it below sees this period's count.
    Memory::getInstance()->framesPerPoll = framesLastPeriod;
    LineManager::getInstance()->configure(framesLastPeriod);
    DspSplitter::PollSlow();
}
