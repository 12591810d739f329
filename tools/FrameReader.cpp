// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace wren::tools {

namespace {

// Largest read: a few frames of the largest size, so that a backlog after a
// stall is caught up on in few calls.
constexpr std::size_t kChunkBytes = 4096;

void setError(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

std::string describe(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

FrameReader::~FrameReader() {
    close();
}

// The port is restored first, while its descriptor is still open. Dropping stream_ makes next and
// readSome answer that no input is open. hangups_ is kept.
void FrameReader::close() {
    port_.restore();
    if (fd_ >= 0 && ownsFd_) {
        ::close(fd_);
    }
    fd_ = -1;
    ownsFd_ = false;
    tty_ = false;
    frameSize_ = 0;
    stream_.reset();
}

void FrameReader::notice(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n", options_.command.c_str(), message.c_str());
}

// Shared by open and waitForDevice. It leaves stream_ alone, so the frame size and the realignment
// counts survive a reconnect, and it stores the descriptor only once everything has succeeded.
bool FrameReader::openFd(std::string* error) {
    int fd = STDIN_FILENO;
    bool owns = false;
    if (path_ != "-") {
        // A device node opens without waiting for a modem's carrier; a FIFO
        // must not (non-blocking, it would read as ended before its writer came).
        struct stat before {};
        const bool device = ::stat(path_.c_str(), &before) == 0 && S_ISCHR(before.st_mode);
        const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (device ? O_NONBLOCK : 0);
        // Opening a FIFO waits for a writer; a shutdown request ends the wait,
        // also one that came before it started (only a signal between this
        // check and the open itself still waits for the writer).
        for (;;) {
            if (stopRequested()) {
                setError(error, "cannot open " + path_ + ": interrupted");
                return false;
            }
            fd = ::open(path_.c_str(), flags);
            if (fd >= 0 || errno != EINTR) break;
        }
        if (fd < 0) {
            setError(error, "cannot open " + path_ + ": " + std::strerror(errno));
            return false;
        }
        owns = true;
        // Reads have to block again: on a non-blocking descriptor an idle device would fail with
        // EAGAIN, which readChunk reports as a failed read.
        if (device) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (owns) ::close(fd);
        setError(error, "cannot read frames from " + path_ + ": it is a directory");
        return false;
    }
    // Standard input on a terminal is the user's, left as it is.
    tty_ = owns && ::isatty(fd) == 1;
    if (tty_ && !port_.configure(fd, path_, options_.serial, error)) {
        ::close(fd);
        tty_ = false;
        return false;
    }
    fd_ = fd;
    ownsFd_ = owns;
    // The time a device was away must not be measured as a pause between frames, so the first data
    // after an open has nothing to compare with.
    haveData_ = false;
    return true;
}

bool FrameReader::open(const std::string& path, int frameSize, std::string* error) {
    // The old input is closed before the arguments are checked, so a failed open leaves the reader
    // with no input.
    close();
    if (frameSize <= 0) {
        setError(error,
                 "frame size must be a positive number of bytes, got " + std::to_string(frameSize));
        return false;
    }
    path_ = path;
    if (!openFd(error)) return false;
    struct stat info {};
    const bool regular = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    // Auto turns alignment off for regular files and on for everything else, such as pipes and
    // devices.
    const bool sync =
        options_.resync == Resync::On || (options_.resync == Resync::Auto && !regular);
    stream_ = std::make_unique<FrameStream>(frameSize, sync);
    chunk_.resize(kChunkBytes);
    frameSize_ = frameSize;
    reportedResyncs_ = 0;
    return true;
}

// One read brings at most limit bytes and never more than the 4096 of chunk_. After Failed the
// cause is still in errno, so callers must take it before any call that could change it.
FrameReader::Read FrameReader::readChunk(std::size_t* count, std::size_t limit) {
    for (;;) {
        const ssize_t n = ::read(fd_, chunk_.data(), std::min(limit, chunk_.size()));
        if (n > 0) {
            *count = static_cast<std::size_t>(n);
            return Read::Data;
        }
        if (n == 0) return Read::Eof;
        // A blocking read on an idle FIFO or device would otherwise keep a
        // signalled process alive until the next frame arrives.
        if (errno == EINTR) {
            if (stopRequested()) return Read::Stopped;
            continue;
        }
        return Read::Failed;
    }
}

// Returns true with the device open again and false on a stop request. In the second case no
// descriptor is left, and a further call to next reports that no input is open.
bool FrameReader::waitForDevice(const std::string& why) {
    ++hangups_;
    notice(path_ + " " + why + "; waiting for it to come back");
    port_.forget();  // nothing left to restore on a port that is gone
    if (fd_ >= 0 && ownsFd_) ::close(fd_);
    fd_ = -1;
    // The partial frame from before the hang-up must not be joined to the bytes that come after
    // it.
    stream_->clear();
    // The pause doubles up to the limit: a first pause of 100 ms and a limit of 1000 give 100,
    // 200, 400, 800, 1000, 1000. The floor of 1 matters because 0 would double to 0 and the loop
    // would spin.
    int pauseMs = std::max(options_.retryFirstMs, 1);
    for (;;) {
        // The nanosecond part must stay below one second, so 1500 ms becomes 1 s and 500000000 ns.
        timespec pause{pauseMs / 1000, static_cast<long>(pauseMs % 1000) * 1000000L};
        // Interrupted by a signal, the pause ends early and the flag decides.
        ::nanosleep(&pause, nullptr);
        if (stopRequested()) return false;
        // Failed attempts are expected while the device is away, so their messages stay in this
        // local and do not reach the caller.
        std::string error;
        if (openFd(&error)) {
            notice(path_ + " is back");
            return true;
        }
        pauseMs = std::min(pauseMs * 2, std::max(options_.retryMaxMs, 1));
    }
}

FrameReader::Status FrameReader::next(unsigned char* frame, std::string* error) {
    if (fd_ < 0 || !stream_) {
        setError(error, "no input is open");
        return Status::Error;
    }
    for (;;) {
        // Frames already buffered go out before the next read, which could block. One chunk may
        // hold several frames, and each call returns one of them.
        if (stream_->pop(frame)) {
            if (options_.verbose && stream_->resyncs() > reportedResyncs_)
                notice("realigned the frames of " + describe(path_) + " (" +
                       plural(stream_->resyncs(), "realignment", "realignments") + " so far)");
            reportedResyncs_ = stream_->resyncs();
            return Status::Frame;
        }
        std::size_t count = 0;
        const Read result = readChunk(&count);
        if (result == Read::Data) {
            const auto now = std::chrono::steady_clock::now();
            const auto idleUs =
                std::chrono::duration_cast<std::chrono::microseconds>(now - lastData_).count();
            // The gap is marked before the new bytes are pushed, because the pause lies ahead of
            // them. haveData_ guards the first chunk, for which lastData_ has no meaning yet. A
            // frameGapUs of 0 turns the check off.
            if (options_.frameGapUs > 0 && haveData_ && idleUs >= options_.frameGapUs)
                stream_->gap();
            lastData_ = now;
            haveData_ = true;
            stream_->push(chunk_.data(), count);
            continue;
        }
        // A stop looks like the end of the input to the caller, who has to consult the stop flag
        // to tell them apart.
        if (result == Read::Stopped) return Status::End;
        // Copied at once, because building and printing the messages below may change errno.
        const int failure = errno;
        // A tty reads as ended, or fails with EIO, once it has hung up.
        if (tty_ &&
            (result == Read::Eof || failure == EIO || failure == ENXIO || failure == ENODEV)) {
            const std::string why = result == Read::Eof
                                        ? "hung up"
                                        : std::string("hung up (") + std::strerror(failure) + ")";
            if (!options_.reconnect) {
                notice(path_ + " " + why);
                return Status::End;
            }
            if (!waitForDevice(why)) return Status::End;
            continue;
        }
        if (result == Read::Eof) {
            // An end on a frame boundary is a normal end. With 70-byte frames and 40 bytes left
            // over, the result is ShortRead with "40 of 70" in the message.
            const std::size_t got = stream_->partialBytes();
            if (got == 0) return Status::End;
            setError(error, "input " + describe(path_) + " ended after " + std::to_string(got) +
                                " of " + std::to_string(frameSize_) +
                                " bytes of a frame (is the frame size right?)");
            return Status::ShortRead;
        }
        setError(error, "cannot read " + describe(path_) + ": " + std::strerror(failure));
        return Status::Error;
    }
}

// Hands out raw bytes past the frame stream, so next does not see what was taken here.
// Status::Frame means at least one byte came. max must be above zero, since a read of zero bytes
// returns 0 and would pass for the end of the input.
FrameReader::Status FrameReader::readSome(unsigned char* bytes, std::size_t max, std::size_t* count,
                                          std::string* error) {
    *count = 0;
    if (fd_ < 0 || !stream_) {
        setError(error, "no input is open");
        return Status::Error;
    }
    for (;;) {
        std::size_t got = 0;
        const Read result = readChunk(&got, max);
        if (result == Read::Data) {
            *count = std::min(got, max);
            std::memcpy(bytes, chunk_.data(), *count);
            return Status::Frame;
        }
        if (result == Read::Stopped || result == Read::Eof) {
            // With reconnect off, a terminal that reads as ended gives End just like a file, with
            // no notice printed.
            if (result == Read::Eof && tty_ && options_.reconnect) {
                if (!waitForDevice("hung up")) return Status::End;
                continue;
            }
            return Status::End;
        }
        setError(error, "cannot read " + describe(path_) + ": " + std::strerror(errno));
        return Status::Error;
    }
}

// The count lives in the frame stream and drops to 0 after close, so a summary has to be taken
// before closing.
long FrameReader::resyncs() const {
    return stream_ ? stream_->resyncs() : 0;
}

long FrameReader::withheld() const {
    return stream_ ? stream_->withheld() : 0;
}

// Empty when there is nothing to report. Two realignments, three withheld frames and one hang-up
// give "2 realignments (3 frames held back), 1 hang-up".
std::string FrameReader::summary() const {
    std::string text;
    if (resyncs() > 0 || withheld() > 0) {
        text = plural(resyncs(), "realignment", "realignments") + " (" +
               plural(withheld(), "frame", "frames") + " held back)";
    }
    if (hangups_ > 0) {
        if (!text.empty()) text += ", ";
        text += plural(hangups_, "hang-up", "hang-ups");
    }
    return text;
}

}  // namespace wren::tools
