// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wren::tools {

namespace {

void setError(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

std::string describe(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

}  // namespace

FrameReader::~FrameReader() {
    close();
}

void FrameReader::close() {
    if (fd_ >= 0 && ownsFd_) {
        ::close(fd_);
    }
    fd_ = -1;
    ownsFd_ = false;
    frameSize_ = 0;
}

bool FrameReader::open(const std::string& path, int frameSize, std::string* error) {
    close();
    if (frameSize <= 0) {
        setError(error,
                 "frame size must be a positive number of bytes, got " + std::to_string(frameSize));
        return false;
    }
    int fd = STDIN_FILENO;
    bool owns = false;
    if (path != "-") {
        // Opening a FIFO waits for a writer; a shutdown request ends the wait.
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR && (stopFlag_ == nullptr || *stopFlag_ == 0));
        if (fd < 0) {
            setError(error, "cannot open " + path + ": " + std::strerror(errno));
            return false;
        }
        owns = true;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (owns) {
            ::close(fd);
        }
        setError(error, "cannot read frames from " + path + ": it is a directory");
        return false;
    }
    fd_ = fd;
    ownsFd_ = owns;
    frameSize_ = frameSize;
    path_ = path;
    return true;
}

FrameReader::Status FrameReader::next(unsigned char* frame, std::string* error) {
    if (fd_ < 0) {
        setError(error, "no input is open");
        return Status::Error;
    }
    const auto wanted = static_cast<std::size_t>(frameSize_);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd_, frame + got, wanted - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            if (got == 0) {
                return Status::End;
            }
            setError(error, "input " + describe(path_) + " ended after " + std::to_string(got) +
                                " of " + std::to_string(wanted) +
                                " bytes of a frame (is the frame size right?)");
            return Status::ShortRead;
        }
        if (errno == EINTR) {
            // A blocking read on an idle FIFO or device would otherwise keep
            // a signalled process alive until the next frame arrives.
            if (stopFlag_ != nullptr && *stopFlag_ != 0) {
                return Status::End;
            }
            continue;
        }
        setError(error, "cannot read " + describe(path_) + ": " + std::strerror(errno));
        return Status::Error;
    }
    return Status::Frame;
}

}  // namespace wren::tools
