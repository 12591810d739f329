// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

class Memory;

// The robust front-end options of one history stage, as the slow poll copies
// them from the settings store (see the "Robust front end" block of Memory).
// All off at construction; with all off the history stage takes its plain
// path and computes what it always has.
struct DspHistoryOptions {
    static constexpr int kMaxStep = 120;        // the plain chain's broken-frame limit, counts
    static constexpr float kPollS = 2.0f;       // a slow-poll period is about two seconds
    static constexpr int kMaxHoldPolls = 1800;  // an hour of polls

    int glitchHoldCounts = 0;  // 0 off, else 1..120 counts
    bool stepCarryOver = false;
    int touchHoldPolls = 0;  // polls a touched sample keeps its means; 0 off
    bool deadSampleRepair = false;
    bool burstGuard = false;
    int wideObjectSamples = 0;  // 0 off, else 1..128 samples
    float touchLevel = 9.0f;    // peak height that marks a touch: 0.9 x Threshold, filtered units

    // The options in memory, each limited to its range (a NaN or negative
    // hold time is off).
    static DspHistoryOptions FromMemory(const Memory& memory);

    bool AnyOn() const {
        return glitchHoldCounts > 0 || stepCarryOver || touchHoldPolls > 0 || deadSampleRepair ||
               burstGuard || wideObjectSamples > 0;
    }
    // The limit beyond which a one-frame jump is not taken as signal: the
    // glitch hold's when it is on, else the broken-frame limit.
    int JumpLimit() const { return glitchHoldCounts > 0 ? glitchHoldCounts : kMaxStep; }

    bool operator==(const DspHistoryOptions& other) const;
    bool operator!=(const DspHistoryOptions& other) const { return !(*this == other); }
};
