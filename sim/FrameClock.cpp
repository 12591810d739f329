// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameClock.h"

#include <wren/TimeUtil.h>

namespace wren::sim {

// Feeds TimeUtil a simulated time: construction registers this object as the source, and each
// reading goes through a callback that finds it again from the context pointer.
FrameClock::FrameClock(std::int64_t startUs, std::int64_t stepPerReadUs)
    : nowUs(startUs), stepUs(stepPerReadUs) {
    TimeUtil::setTimeSource(&FrameClock::read, this);
}

FrameClock::~FrameClock() {
    TimeUtil::setTimeSource(nullptr, nullptr);
}

void FrameClock::read(void* context, std::int64_t* seconds, std::int64_t* microseconds) {
    auto* clock = static_cast<FrameClock*>(context);
    // The step comes first: start 0 with step 10000 gives 10000 as the first reading.
    clock->nowUs += clock->stepUs;
    const std::int64_t us = clock->nowUs;
    *seconds = us / 1000000;
    *microseconds = us % 1000000;
}

}  // namespace wren::sim
