// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "FrameClock.h"

// The tests' slow-clock source: the simulator's frame clock, which moves only
// when the test says so, starting by default well away from midnight.
// Installs itself on construction, restores the system clock on destruction.
class FakeClock : public wren::sim::FrameClock {
  public:
    // 2026-06-01 12:00:00 UTC.
    static constexpr std::int64_t kDefaultStartUs = 1780315200LL * 1000000LL;

    explicit FakeClock(std::int64_t startUs = kDefaultStartUs) : FrameClock(startUs) {}

    void advanceMs(std::int64_t ms) { advanceUs(ms * 1000); }
};
