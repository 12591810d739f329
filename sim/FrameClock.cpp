// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameClock.h"

#include <wren/TimeUtil.h>

namespace wren::sim {

FrameClock::FrameClock(std::int64_t startUs) : nowUs(startUs) {
    TimeUtil::setTimeSource(&FrameClock::read, this);
}

FrameClock::~FrameClock() {
    TimeUtil::setTimeSource(nullptr, nullptr);
}

void FrameClock::read(void* context, std::int64_t* seconds, std::int64_t* microseconds) {
    const std::int64_t us = static_cast<const FrameClock*>(context)->nowUs;
    *seconds = us / 1000000;
    *microseconds = us % 1000000;
}

}  // namespace wren::sim
