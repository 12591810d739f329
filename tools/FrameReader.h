// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <csignal>
#include <string>

namespace wren::tools {

// Reads fixed-size frames from a device node, FIFO, regular file or standard
// input. A frame is the raw bytes the sensor lines deliver in one scan; the
// reader only guarantees that every frame handed out is complete.
class FrameReader {
  public:
    enum class Status {
        Frame,      // one whole frame was stored
        End,        // input ended cleanly at a frame boundary
        ShortRead,  // input ended part way through a frame
        Error       // the read failed
    };

    FrameReader() = default;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;
    // Closes the input unless it is standard input.
    ~FrameReader();

    // Opens path for reading; "-" is standard input. frameSize is in bytes and
    // must be at least 1. A FIFO blocks here until a writer opens it. Returns
    // false with a message in *error (when error is not null) if the path
    // cannot be opened, is a directory, or frameSize is not positive. Calling
    // open again closes the previous input first.
    bool open(const std::string& path, int frameSize, std::string* error);

    // Reads exactly frameSize() bytes into frame (which must hold that many),
    // retrying partial reads and interrupted calls. On ShortRead the message
    // says how many bytes of the frame arrived; on Error it says why the read
    // failed. Calling next() without a successful open() gives Error.
    Status next(unsigned char* frame, std::string* error);

    // Frame size in bytes given to the last successful open(), else 0.
    int frameSize() const { return frameSize_; }

    // A flag a signal handler sets to ask for shutdown. When a read is
    // interrupted by a signal and *flag is then non-zero, next() gives up and
    // returns End, dropping any part of a frame read so far; otherwise
    // interrupted reads are retried. The same holds for open() waiting on a
    // FIFO, which then fails. Pass nullptr to always retry (default). Set it
    // before open().
    void setStopFlag(const volatile std::sig_atomic_t* flag) { stopFlag_ = flag; }

  private:
    void close();

    int fd_ = -1;
    bool ownsFd_ = false;
    int frameSize_ = 0;
    std::string path_;
    const volatile std::sig_atomic_t* stopFlag_ = nullptr;
};

}  // namespace wren::tools
