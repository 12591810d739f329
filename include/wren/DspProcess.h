// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "DspSplitter.h"

// Frame driver: counts each frame on its way into the splitter and, after each
// frame, advances the slow clock. A slow tick fires on the first frame more
// than 1000 ms after the previous tick; every second tick runs the slow poll,
// so the stages reload their settings about every two seconds while frames
// keep arriving. Without frames nothing happens.
class DspProcess : public DspSplitter {
  public:
    static constexpr std::int64_t kTickIntervalMs = 1000;

    // Builds the chain, then lets the calibration engine compute its matrix
    // from the settings store (still at its defaults at this point).
    DspProcess();

    // Counts the frame, then hands it to the splitter unchanged (a frame the
    // splitter rejects is counted too).
    void Push(int length, int sampleWidth, const unsigned char* frame);
    // Advances the slow clock; call once after every frame.
    void updateHistory();
    // Publishes framesPerPoll, reconfigures the finger tracks and polls every stage.
    void LocalPollSlow();
    // Closes the poll period's frame count.
    void UpdateInputQueue();

    int GetFramesLastPeriod() const { return framesLastPeriod; }

  protected:
    int pollToggle = 0;           // 0 or 1; the poll runs when a tick returns it to 0
    std::int64_t lastTickMs = 0;  // slow-clock time of the last tick
    int frameCounter = 0;         // frames pushed since the last slow poll
    int framesLastPeriod = 0;     // frameCounter as it stood at the last slow poll
};
