// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameStream.h"

#include <algorithm>
#include <cstring>

namespace wren::tools {

// Collects incoming bytes in one buffer and cuts frames from its front, with FrameSync judging
// whether each is delivered and where the next one starts. A skip that reaches past the buffered
// bytes is carried over to later pushes. An idle gap or a clear drops both.
FrameStream::FrameStream(int frameBytes, bool sync)
    : size_(static_cast<std::size_t>(std::max(frameBytes, 1))), syncOn_(sync), sync_(frameBytes) {
    held_.reserve(4 * size_ + 4096);
}

void FrameStream::push(const unsigned char* bytes, std::size_t count) {
    const std::size_t dropped = std::min(skip_, count);
    skip_ -= dropped;
    held_.insert(held_.end(), bytes + dropped, bytes + count);
}

void FrameStream::gap() {
    if (!held_.empty()) {
        held_.clear();
        sync_.countResync();
    }
    skip_ = 0;
}

void FrameStream::clear() {
    held_.clear();
    skip_ = 0;
}

bool FrameStream::pop(unsigned char* frame) {
    while (held_.size() >= size_) {
        // With sync off the default verdict stands: deliver, no shift.
        FrameSync::Verdict verdict;
        if (syncOn_) verdict = sync_.check(held_.data());
        std::size_t used = size_;
        // A negative shift keeps the frame's tail as the head of the next: with 10-byte frames and
        // -3, only 7 bytes are erased.
        if (verdict.shiftBytes < 0) {
            used -= std::min(size_, static_cast<std::size_t>(-verdict.shiftBytes));
        }
        if (verdict.deliver) std::memcpy(frame, held_.data(), size_);
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(used));
        if (verdict.shiftBytes > 0) {
            const auto skip = static_cast<std::size_t>(verdict.shiftBytes);
            const std::size_t now = std::min(skip, held_.size());
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(now));
            // With 1 byte to skip and nothing held, skip_ becomes 1 and the next push drops its
            // first byte.
            skip_ += skip - now;
        }
        if (verdict.deliver) return true;
    }
    return false;
}

}  // namespace wren::tools
