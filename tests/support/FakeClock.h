// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "FrameClock.h"

// The tests' slow-clock source: the simulator's frame clock, which moves only
// when the test says so (or by stepPerReadUs at every reading), starting by
// default well away from midnight. Installs itself on construction, restores
// the system clock on destruction.
class FakeClock : public wren::sim::FrameClock {
  public:
    static constexpr std::int64_t kDefaultStartUs = kSessionStartUs;

    explicit FakeClock(std::int64_t startUs = kDefaultStartUs, std::int64_t stepPerReadUs = 0)
        : FrameClock(startUs, stepPerReadUs) {}

    void advanceMs(std::int64_t ms) { advanceUs(ms * 1000); }
};
