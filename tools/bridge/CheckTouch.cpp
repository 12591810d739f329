// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CheckTouch.h"

namespace wren::tools {

// Steps through the phases one output record at a time, judging durations by the records' times,
// so the measurement ends only when a record arrives. For a touch first seen at 1.0 s, reports are
// summed from 1.3 s and the first record at or after 1.8 s completes it.
bool CheckTouch::add(std::int64_t timeUs, const dspOutData& out) {
    const bool touched = out.touchCount > 0 && out.state1 != 0;
    switch (current) {
        case Phase::Clearing:
            if (touched) {
                clearSinceUs = -1;
            } else if (clearSinceUs < 0) {
                clearSinceUs = timeUs;
            } else if (timeUs - clearSinceUs >= kClearUs) {
                current = Phase::Waiting;
            }
            break;
        case Phase::Waiting:
            if (touched) {
                current = Phase::Settling;
                touchedAtUs = timeUs;
            }
            break;
        case Phase::Settling:
        case Phase::Measuring:
            // A lift drops the sums, so two contacts are never averaged together; the next touch
            // counts without another clear period.
            if (!touched) {
                current = Phase::Waiting;
                sumX = sumY = 0.0;
                samples = 0;
                break;
            }
            if (timeUs - touchedAtUs < kSettleUs) break;
            current = Phase::Measuring;
            sumX += static_cast<double>(out.x1);
            sumY += static_cast<double>(out.y1);
            ++samples;
            if (timeUs - touchedAtUs >= kSettleUs + kMeasureUs) current = Phase::Done;
            break;
        case Phase::Done:
            break;
    }
    return current == Phase::Done;
}

}  // namespace wren::tools
