// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>
#include <vector>

#include "FrameSync.h"

namespace wren::tools {

// Cuts a byte stream into frames of a fixed length, keeping them aligned
// (FrameSync) when asked to: bytes go in as they arrive, in pieces of any
// size; frames come out whole, one per pop(). Storage is reserved once.
class FrameStream {
  public:
    // frameBytes at least 1; sync checks alignment from the readings.
    FrameStream(int frameBytes, bool sync);

    // Appends bytes that arrived. Any number; the internal buffer grows only
    // past four frames plus the largest piece pushed so far.
    void push(const unsigned char* bytes, std::size_t count);

    // An idle gap in the stream: the device is between frames, so a part of
    // a frame held now can only be the rest of a frame that lost bytes. It
    // is dropped (and counted as a resync).
    void gap();

    // Forgets every byte held (the input was reopened). The learnt
    // background stays: it is the same sensor.
    void clear();

    // Stores the next frame to hand on in frame (frameBytes of them);
    // false when no whole frame is there yet.
    bool pop(unsigned char* frame);

    // Bytes held that do not make a whole frame yet.
    std::size_t partialBytes() const { return held_.size(); }
    long resyncs() const { return sync_.resyncs(); }
    long withheld() const { return sync_.withheld(); }
    bool syncing() const { return syncOn_; }

  private:
    std::size_t size_;
    bool syncOn_;
    FrameSync sync_;
    std::vector<unsigned char> held_;
    std::size_t skip_ = 0;  // bytes still to drop from what comes next
};

}  // namespace wren::tools
