// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FrameStream.h"
#include "SerialPort.h"

namespace wren::tools {

// Reads fixed-size frames from a device node, FIFO, regular file or standard
// input. A frame is the raw bytes the sensor lines deliver in one scan; the
// reader only guarantees that every frame handed out is complete.
//
// A tty (a serial touch frame) is opened without becoming the process's
// controlling terminal and switched to raw mode for as long as it is open
// (SerialPort), so that no byte of a frame is echoed, edited or taken for a
// signal. When it hangs up (unplugged, carrier lost) the reader says so and
// waits for it to come back, reopening it with a growing pause between tries.
// Frames are kept aligned from their readings (FrameSync) and, where the
// device pauses between frames, from those pauses.
class FrameReader {
  public:
    enum class Status {
        Frame,      // one whole frame was stored
        End,        // input ended cleanly at a frame boundary, or a stop was asked for
        ShortRead,  // input ended part way through a frame
        Error       // the read failed
    };

    // Whether frames are checked for alignment from their readings.
    enum class Resync {
        Auto,  // for everything but regular files (a file holds what was recorded)
        On,
        Off
    };

    struct Options {
        SerialSettings serial;  // applied when the input is a tty
        long frameGapUs = 0;    // the device's idle time between frames is at least
                                // this long, microseconds; 0: it has none
        Resync resync = Resync::Auto;
        bool reconnect = true;         // wait for a tty that hung up instead of ending
        int retryFirstMs = 100;        // first pause before reopening a hung-up tty
        int retryMaxMs = 2000;         // the pause doubles up to this
        std::string command = "wren";  // messages read "<command>: ..."
        bool verbose = false;          // say each realignment as it happens
    };

    FrameReader() = default;
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;
    // Restores a tty's settings and closes the input unless it is standard input.
    ~FrameReader();

    // Set before open().
    void setOptions(const Options& options) { options_ = options; }

    // Opens path for reading; "-" is standard input. frameSize is in bytes and
    // must be at least 1. A FIFO blocks here until a writer opens it. Returns
    // false with a message in *error (when error is not null) if the path
    // cannot be opened, is a directory, is a tty that refuses the serial
    // settings, or frameSize is not positive. Calling open again closes the
    // previous input first.
    bool open(const std::string& path, int frameSize, std::string* error);

    // Stores the next frame, frameSize() bytes, into frame (which must hold
    // that many), retrying partial reads and interrupted calls. On ShortRead
    // the message says how many bytes of the frame arrived; on Error it says
    // why the read failed. Calling next() without a successful open() gives
    // Error. A tty that hangs up gives End only with reconnect off, or when
    // a stop is asked for while waiting for it.
    Status next(unsigned char* frame, std::string* error);

    // The next bytes the input gives, as they come, without cutting frames:
    // up to max of them into bytes, the count in *count. Frame on data, else
    // as next(). For looking at a stream whose frame is not known yet.
    Status readSome(unsigned char* bytes, std::size_t max, std::size_t* count, std::string* error);

    // Frame size in bytes given to the last successful open(), else 0.
    int frameSize() const { return frameSize_; }
    // True when the input is a tty.
    bool isTty() const { return tty_; }

    // A flag a signal handler sets to ask for shutdown. When a read is
    // interrupted by a signal and *flag is then non-zero, next() gives up and
    // returns End, dropping any part of a frame read so far; otherwise
    // interrupted reads are retried. The same holds for open() waiting on a
    // FIFO, which then fails, and for the wait for a hung-up tty. Pass nullptr
    // to always retry (default). Set it before open().
    void setStopFlag(const volatile std::sig_atomic_t* flag) { stopFlag_ = flag; }

    // Realignments so far (lost or extra bytes found, partial frames dropped
    // at an idle gap), frames held back as misaligned, and hang-ups.
    long resyncs() const;
    long withheld() const;
    long hangups() const { return hangups_; }
    // "2 realignments (3 frames held back), 1 hang-up", or "" when none of these happened.
    std::string summary() const;

  private:
    enum class Read { Data, Eof, Stopped, Failed };
    bool openFd(std::string* error);
    void close();
    Read readChunk(std::size_t* count, std::size_t limit = SIZE_MAX);
    bool stopRequested() const { return stopFlag_ != nullptr && *stopFlag_ != 0; }
    // Waits for a hung-up tty to come back; false when a stop was asked for.
    bool waitForDevice(const std::string& why);
    void notice(const std::string& message) const;

    Options options_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool tty_ = false;
    int frameSize_ = 0;
    std::string path_;
    const volatile std::sig_atomic_t* stopFlag_ = nullptr;
    SerialPort port_;
    std::unique_ptr<FrameStream> stream_;
    std::vector<unsigned char> chunk_;
    std::chrono::steady_clock::time_point lastData_{};
    bool haveData_ = false;
    long hangups_ = 0;
    long reportedResyncs_ = 0;
};

}  // namespace wren::tools
