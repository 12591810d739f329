// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "WrenExport.h"

// The slow clock's millisecond source. It reads the wall clock (seconds and
// microseconds since the epoch, as gettimeofday gives them) and counts day
// changes itself, so its value keeps growing across midnight UTC.
class WREN_API TimeUtil {
  public:
    // Fills seconds and microseconds since the epoch. context is the pointer
    // given to setTimeSource.
    using TimeSource = void (*)(void* context, std::int64_t* seconds, std::int64_t* microseconds);

    static std::int64_t day;      // day changes seen since load
    static std::int64_t curTime;  // ms since the start of the current UTC day, at the latest call
    static std::int64_t preTime;  // curTime at the call before

    // day * 86400000 + milliseconds of the current day. A clock that goes back
    // within a day counts as a new day.
    static std::int64_t currentTimeMillis();

    // Replaces the wall clock, for replays and tests; nullptr restores gettimeofday.
    static void setTimeSource(TimeSource source, void* context);

  private:
    static void readClock(std::int64_t* seconds, std::int64_t* microseconds);
};
