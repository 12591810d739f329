// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <chrono>

#include "Capture.h"
#include "FrameClock.h"
#include "FrameSource.h"

namespace wren::tools {

// Frames of a capture held in memory (for instance a simulated scenario),
// handed out in order. While the source exists the library's slow clock runs
// on the capture's timestamps, so a run over it behaves as it did when the
// frames were taken, however fast they are processed. One instance at a time.
class CaptureFrameSource : public FrameSource {
  public:
    // Takes the capture over; installs the capture clock, which gives the
    // slow clock back to the system clock when the source goes.
    explicit CaptureFrameSource(sim::Capture capture);
    CaptureFrameSource(const CaptureFrameSource&) = delete;
    CaptureFrameSource& operator=(const CaptureFrameSource&) = delete;

    int frameBytes() const override { return capture.header.frameBytes; }
    bool timestamped() const override { return true; }
    // Frame time is the frame's timestamp less the first frame's. End after
    // the last frame.
    Status next(unsigned char* frame, std::int64_t* timeUs, std::string* error) override;

    // When paced, next() waits until the frame is due by its timestamp
    // (counted from the first call), so that a device sees the capture at
    // its own speed; unpaced (the default) frames come as fast as asked for.
    void setPaced(bool on) { paced = on; }

  private:
    sim::Capture capture;
    int index = 0;  // next frame to hand out
    // At the timestamp of the frame handed out last (the first frame's before
    // any), epoch microseconds. After capture, which sets its start.
    sim::FrameClock clock;
    bool paced = false;
    std::chrono::steady_clock::time_point start{};  // when the first frame was handed out
};

}  // namespace wren::tools
