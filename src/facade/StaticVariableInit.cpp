// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Objects in static storage that exist from the moment the library is loaded,
// before any call into it.
#include <cstdint>

#include "DspPeak2D.h"
#include "Smooth.h"
#include "SmoothMT.h"
#include "TimeUtil.h"

DspPeak2D InitPeak2D;
DspPeak2D DspPeak2D::peeks[DspPeak2D::kPoolSize] = {InitPeak2D};
int DspPeak2D::rp = 0;

std::int64_t TimeUtil::day = 0;
std::int64_t TimeUtil::curTime = 0;
std::int64_t TimeUtil::preTime = 0;

// Cleared template from which the single-touch smoother's output copy starts.
PointerXY initPoint;
PointerXY Smooth::pointer1 = initPoint;

// Cleared template from which finger 1's output point of the current
// dual-touch frame starts.
PointerXY initPoint2;
PointerXY SmoothMT::pointer1 = initPoint2;

// The dual-touch merge's dispatch table points at this one until the merge exists.
#include "StateNoFingerProcessor.h"
StateNoFingerProcessor p1;

// Dispatch table of the dual-touch merge: only the no-finger entry exists
// before a merge is built, and the merge fills all four.
#include "DspMergeMT.h"
DualTouchState* DspMergeMT::State[DspMergeMT::kStateCount] = {&p1, nullptr, nullptr, nullptr};
