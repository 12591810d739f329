// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "LiveFrameSource.h"

namespace wren::tools {

// Wraps a FrameReader and stamps its frames with monotonic time, counted from the moment the input
// was successfully opened, so the time spent opening is left out.
bool LiveFrameSource::open(const std::string& path, int frameSize,
                           const volatile std::sig_atomic_t* stopFlag, std::string* error) {
    reader.setStopFlag(stopFlag);
    if (!reader.open(path, frameSize, error)) {
        return false;
    }
    start = std::chrono::steady_clock::now();
    return true;
}

FrameSource::Status LiveFrameSource::next(unsigned char* frame, std::int64_t* timeUs,
                                          std::string* error) {
    const Status status = reader.next(frame, error);
    // Taken after the read returns, so it includes the wait; it is set whatever the status.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    *timeUs = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return status;
}

}  // namespace wren::tools
