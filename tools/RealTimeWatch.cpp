// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "RealTimeWatch.h"

#include <chrono>

namespace wren::tools {

bool RealTimeWatch::add(std::int64_t nowUs) {
    if (warned) return false;
    if (frames == 0 || nowUs - firstUs > kWindowUs) {
        // A new window starts at the first frame after a slow one.
        firstUs = nowUs;
        frames = 0;
    }
    ++frames;
    if (frames < kFrames) return false;
    warned = true;
    return true;
}

std::string RealTimeWatch::warning(const std::string& input) {
    return "warning: " + input +
           " delivers frames faster than real time; the library's slow clock needs real time "
           "or timestamps, so frames read at full speed give no touches (record the device "
           "itself, or replay a capture, which carries timestamps)";
}

std::int64_t monotonicUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace wren::tools
