// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryOptions.h"

#include <cmath>

#include "ClampToRange.h"
#include "Memory.h"

// Turns the settings in Memory into one set of options, with counts limited to a range and the
// hold time turned into polls, and compares two such sets.
DspHistoryOptions DspHistoryOptions::FromMemory(const Memory& memory) {
    DspHistoryOptions options;
    // At 0 the jump guard holds no glitches outside a burst.
    options.glitchHoldCounts = wren::detail::clampToRange(memory.glitchHoldCounts, 0, kMaxStep);
    options.stepCarryOver = memory.stepCarryOver != 0;
    const double holdS = static_cast<double>(memory.touchBaselineHoldS);
    // A NaN fails this test too, and touchHoldPolls then keeps its initial value, as for zero.
    if (holdS > 0.0) {
        // Whole polls, rounded up: a hold never ends before the time asked.
        const double polls = std::ceil(holdS / static_cast<double>(kPollS));
        // Compared while still a double, since casting a value beyond the int range is undefined.
        options.touchHoldPolls = polls >= kMaxHoldPolls ? kMaxHoldPolls : static_cast<int>(polls);
    }
    options.deadSampleRepair = memory.deadSampleRepair != 0;
    options.burstGuard = memory.burstGuard != 0;
    options.wideObjectSamples = wren::detail::clampToRange(memory.wideObjectSamples, 0, 128);
    options.touchLevel = static_cast<float>(static_cast<double>(memory.Threshold) * 0.9);
    return options;
}

// touchLevel is compared exactly, so a NaN there makes a set unequal even to itself.
bool DspHistoryOptions::operator==(const DspHistoryOptions& other) const {
    return glitchHoldCounts == other.glitchHoldCounts && stepCarryOver == other.stepCarryOver &&
           touchHoldPolls == other.touchHoldPolls && deadSampleRepair == other.deadSampleRepair &&
           burstGuard == other.burstGuard && wideObjectSamples == other.wideObjectSamples &&
           touchLevel == other.touchLevel;
}
