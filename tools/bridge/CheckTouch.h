// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include <wren/dspOutData.h>

namespace wren::tools {

// Where the library reports a finger held still on a check point, once a
// calibration is in force: waits for the screen to be clear for kClearUs
// (the finger of the last target may still lie on it, and the output wakes
// up a few frames after the calibration ends), then for a touch; lets the report
// settle for kSettleUs, then averages it over kMeasureUs. A lift before the
// end starts over at the next touch.
//
//   Clearing --kClearUs without touch--> Waiting --touch--> Settling --kSettleUs--> Measuring
//      ^                      ^                   |                      |
//      |                      +------- lift ------+------- lift ---------+
//   start()                                            kMeasureUs --> Done
class CheckTouch {
  public:
    enum class Phase { Clearing, Waiting, Settling, Measuring, Done };

    // The smoothing and the touch state need a few frames to follow a new
    // contact; a person's finger a few hundred milliseconds to come to rest.
    static constexpr std::int64_t kClearUs = 200000;
    static constexpr std::int64_t kSettleUs = 300000;
    static constexpr std::int64_t kMeasureUs = 500000;

    // One output record at its frame time (microseconds, any origin, never
    // decreasing). True once the measurement is done.
    bool add(std::int64_t timeUs, const dspOutData& out);

    Phase phase() const { return current; }
    // Mean reported position in screen units; valid once done.
    double x() const { return samples > 0 ? sumX / samples : 0.0; }
    double y() const { return samples > 0 ? sumY / samples : 0.0; }

  private:
    Phase current = Phase::Clearing;
    std::int64_t touchedAtUs = 0;
    std::int64_t clearSinceUs = -1;  // -1: touched at the last record
    double sumX = 0.0;
    double sumY = 0.0;
    int samples = 0;
};

}  // namespace wren::tools
