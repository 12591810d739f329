// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>

namespace wren::tools {

// Notices frames arriving faster than any touch frame sends them: the
// library's slow clock (its baseline learning, thresholds, press timing)
// runs on real time, so a raw file or a fast pipe read at full speed gives
// it no time at all, and no touch is ever reported. Touch frames send a few
// hundred frames a second, the fastest a thousand; kFrames frames within
// kWindowUs (2 kHz) can only be a file or a pipe, with room for a slow
// machine that reads a file at only a few times that.
class RealTimeWatch {
  public:
    static constexpr int kFrames = 200;
    static constexpr std::int64_t kWindowUs = 100000;

    // One frame read at nowUs (monotonic microseconds). True exactly once,
    // at the frame that shows the input runs faster than real time.
    bool add(std::int64_t nowUs);

    // The warning for a command, naming what to do instead.
    static std::string warning(const std::string& input);

  private:
    std::int64_t firstUs = 0;
    int frames = 0;
    bool warned = false;
};

// Monotonic microseconds for RealTimeWatch.
std::int64_t monotonicUs();

}  // namespace wren::tools
