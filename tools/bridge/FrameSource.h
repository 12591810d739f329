// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>

#include "FrameReader.h"

namespace wren::tools {

// Where the bridge's frames come from: a live input or a simulated capture.
class FrameSource {
  public:
    using Status = FrameReader::Status;

    virtual ~FrameSource() = default;

    // Bytes a frame buffer for next() must hold at least.
    virtual int frameBytes() const = 0;

    // True when the frames carry their own timestamps that drive the
    // library's slow clock, so they may come faster than real time.
    virtual bool timestamped() const { return false; }

    // Stores the next frame in frame and its time in *timeUs (microseconds
    // since the start of the run). Statuses and messages as FrameReader::next.
    virtual Status next(unsigned char* frame, std::int64_t* timeUs, std::string* error) = 0;

    // What went wrong with the stream and was mended (realignments,
    // hang-ups) for the message at the end, "" when nothing.
    virtual std::string readerSummary() const { return {}; }
};

}  // namespace wren::tools
