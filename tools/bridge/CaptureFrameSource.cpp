#include "CaptureFrameSource.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "TimeUtil.h"

namespace wren::tools {

CaptureFrameSource::CaptureFrameSource(sim::Capture captureToPlay)
    : capture(std::move(captureToPlay)) {
    if (!capture.frames.empty()) {
        clockUs = capture.frames.front().timestampUs;
    }
    TimeUtil::setTimeSource(&CaptureFrameSource::readClock, this);
}

CaptureFrameSource::~CaptureFrameSource() {
    TimeUtil::setTimeSource(nullptr, nullptr);
}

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
    clockUs = current.timestampUs;
    *timeUs = current.timestampUs - capture.frames.front().timestampUs;
    if (paced) {
        if (index == 1) {
            start = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_until(start + std::chrono::microseconds(*timeUs));
    }
    return Status::Frame;
}

void CaptureFrameSource::readClock(void* context, std::int64_t* seconds,
                                   std::int64_t* microseconds) {
    const auto* self = static_cast<const CaptureFrameSource*>(context);
    *seconds = self->clockUs / 1000000;
    *microseconds = self->clockUs % 1000000;
}

}  // namespace wren::tools
