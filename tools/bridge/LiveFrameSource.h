// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <chrono>

#include "FrameSource.h"

namespace wren::tools {

// Frames read as they arrive from a device node, FIFO, file or standard
// input. The library keeps its system clock; the frame time is the monotonic
// time since open().
class LiveFrameSource : public FrameSource {
  public:
    // As FrameReader::open; a set stop flag ends a blocked read (see
    // FrameReader::setStopFlag).
    bool open(const std::string& path, int frameSize, const volatile std::sig_atomic_t* stopFlag,
              std::string* error);
    // How the input is read (serial settings, frame sync); before open().
    void setReaderOptions(const FrameReader::Options& options) { reader.setOptions(options); }
    // FrameReader::summary.
    std::string readerSummary() const override { return reader.summary(); }

    int frameBytes() const override { return reader.frameSize(); }
    Status next(unsigned char* frame, std::int64_t* timeUs, std::string* error) override;

  private:
    FrameReader reader;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

}  // namespace wren::tools
