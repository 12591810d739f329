// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include <wren/DspSignalTap.h>

namespace wren::tools {

// What the live view shows besides the tap: where frames come from and how
// they arrive.
struct WatchStatus {
    std::string source;  // "simulate drag", "capture x.cap", "input /dev/ttyUSB0"
    double framesPerSecond = 0.0;
    long frames = 0;
    long refused = 0;  // frames the chain did not take (size, splits)
    long resyncs = 0;  // realignments of the frame stream (live input)
    long slowPolls = 0;
    double pollEverySeconds = 0.0;  // between the last two slow polls; 0 before two
    int threshold = 0;
    int sensitivity = 0;
    int split0 = 0;
    int split1 = 0;
    bool paused = false;
    std::string message;  // the last key's effect, or ""
};

// The screen of `wren watch` as plain text lines of at most `columns`
// characters: a status line, both lines as bar graphs (readings with their
// baseline; the filtered line with its threshold and peaks), a small screen
// map with the touches, and the keys.
std::vector<std::string> renderWatch(const DspTapFrame& tap, const WatchStatus& status,
                                     int columns);

}  // namespace wren::tools
