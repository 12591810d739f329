// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CaptureFrameSource.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace wren::tools {

// Plays a capture from memory one frame per call, moving the slow clock to each frame's timestamp
// before handing it over, so the caller processes the frame at its recorded time. The caller's
// buffer must hold the header's frameBytes, as that many bytes are written whatever the frame's
// own length.
CaptureFrameSource::CaptureFrameSource(sim::Capture captureToPlay)
    : capture(std::move(captureToPlay)),
      clock(capture.frames.empty() ? 0 : capture.frames.front().timestampUs) {}

FrameSource::Status CaptureFrameSource::next(unsigned char* frame, std::int64_t* timeUs,
                                             std::string* /*error*/) {
    if (index >= static_cast<int>(capture.frames.size())) {
        return Status::End;
    }
    const sim::CaptureFrame& current = capture.frames[static_cast<std::size_t>(index)];
    ++index;
    // A frame shorter than the header says is padded with zeros rather than
    // read past its end.
    const std::size_t want = static_cast<std::size_t>(std::max(capture.header.frameBytes, 0));
    const std::size_t have = std::min(want, current.bytes.size());
    std::memcpy(frame, current.bytes.data(), have);
    std::memset(frame + have, 0, want - have);
    clock.setUs(current.timestampUs);
    *timeUs = current.timestampUs - capture.frames.front().timestampUs;
    if (paced) {
        if (index == 1) {
            start = std::chrono::steady_clock::now();
        }
        // The deadline counts from the first frame, so delays do not add up: a frame already
        // overdue is returned without waiting.
        std::this_thread::sleep_until(start + std::chrono::microseconds(*timeUs));
    }
    return Status::Frame;
}

}  // namespace wren::tools
