// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

namespace wren::sim {

// The slow clock's time source for replays, benchmarks and soaks: wall-clock
// time in microseconds since the epoch that moves only when the owner says so
// (typically to each frame's timestamp). Installs itself as the TimeUtil time
// source on construction and restores the system clock on destruction, so at
// most one should live at a time. Neither copyable nor movable: TimeUtil holds
// its address.
class FrameClock {
  public:
    // Where simulated sessions, replays of generated captures and the tests
    // start: 2026-06-01 12:00:00 UTC, well away from midnight (the slow
    // clock counts day changes) and after the epoch.
    static constexpr std::int64_t kSessionStartUs = 1780315200LL * 1000000LL;

    // stepPerReadUs: moves the time on by that much before every reading, as
    // for a host whose frames arrive at a fixed rate; 0 keeps it still.
    explicit FrameClock(std::int64_t startUs = 0, std::int64_t stepPerReadUs = 0);
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Sets the time, microseconds since the epoch.
    void setUs(std::int64_t epochUs) { nowUs = epochUs; }
    // Moves the time on (or back, for a negative step) by microseconds.
    void advanceUs(std::int64_t us) { nowUs += us; }
    // The time the library reads, microseconds since the epoch.
    std::int64_t us() const { return nowUs; }

  private:
    static void read(void* context, std::int64_t* seconds, std::int64_t* microseconds);

    std::int64_t nowUs = 0;
    std::int64_t stepUs = 0;  // added before each reading
};

}  // namespace wren::sim
