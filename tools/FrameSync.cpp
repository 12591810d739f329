// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FrameSync.h"

#include <algorithm>
#include <cmath>

namespace wren::tools {

namespace {

// Frames that must agree with the learnt background before alignment is
// checked: enough for the per-position means to settle to well under the
// tolerance at a noise of a few counts.
constexpr int kLearnFrames = 8;
// Learning and tracking weight: 1/n while learning, then this share per frame.
constexpr int kTrackFrames = 16;
// A reading within this many counts of its background always matches; the
// tolerance grows with the position's own spread (three mean absolute
// deviations are about 2.4 standard deviations of Gaussian noise).
constexpr float kMinToleranceCounts = 3.0f;
constexpr float kSpreadFactor = 3.0f;
// Positions that must differ from their neighbour for a shift to be seen.
constexpr int kMinDistinct = 8;
// Frames in a row that neither their own alignment nor any other explains
// before the background is learnt anew (the sensor itself changed).
constexpr int kRelearnAfter = 25;

float wrapDifference(float value, float background) {
    float d = value - background;
    if (d > 128.0f) d -= 256.0f;
    if (d < -128.0f) d += 256.0f;
    return d;
}

}  // namespace

FrameSync::FrameSync(int frameBytes)
    : size_(std::max(frameBytes, 1)),
      background_(static_cast<std::size_t>(size_), 0.0f),
      spread_(static_cast<std::size_t>(size_), 1.0f),
      tolerance_(static_cast<std::size_t>(size_), kMinToleranceCounts + kSpreadFactor),
      own_(static_cast<std::size_t>(size_), 0),
      next_(static_cast<std::size_t>(size_), 0),
      prev_(static_cast<std::size_t>(size_), 0),
      wasOwn_(static_cast<std::size_t>(size_), 1) {}

bool FrameSync::matches(unsigned char value, int position) const {
    const auto p = static_cast<std::size_t>(position);
    return std::fabs(wrapDifference(value, background_[p])) <= tolerance_[p];
}

int FrameSync::classify(const unsigned char* frame) {
    int own = 0;
    for (int i = 0; i < size_; ++i) {
        const auto p = static_cast<std::size_t>(i);
        own_[p] = matches(frame[i], i) ? 1 : 0;
        next_[p] = matches(frame[i], (i + 1) % size_) ? 1 : 0;
        prev_[p] = matches(frame[i], (i + size_ - 1) % size_) ? 1 : 0;
        own += own_[p];
    }
    return own;
}

int FrameSync::rotationMatches(const unsigned char* frame, int rotation) const {
    int count = 0;
    for (int i = 0; i < size_; ++i) count += matches(frame[i], (i + rotation) % size_) ? 1 : 0;
    return count;
}

void FrameSync::learn(const unsigned char* frame) {
    const float weight = 1.0f / static_cast<float>(std::min<long>(learnt_ + 1, kTrackFrames));
    for (int i = 0; i < size_; ++i) {
        const auto p = static_cast<std::size_t>(i);
        const float d = wrapDifference(frame[i], background_[p]);
        // A finger on a sample pulls its background only slowly: a touch is
        // not background, but one that stays for minutes becomes it.
        const float step = own_[p] != 0 || learnt_ == 0 ? weight : weight / 8.0f;
        float b = background_[p] + step * d;
        if (b < 0.0f) b += 256.0f;
        if (b >= 256.0f) b -= 256.0f;
        background_[p] = b;
        if (learnt_ > 0) {
            const float deviation = std::min(std::fabs(d), 2.0f * tolerance_[p]);
            spread_[p] += weight * (deviation - spread_[p]);
        }
    }
    for (std::size_t p = 0; p < tolerance_.size(); ++p)
        tolerance_[p] = std::max(kMinToleranceCounts, kSpreadFactor * spread_[p] + 1.0f);
    distinct_ = 0;
    for (int i = 0; i < size_; ++i) {
        const auto p = static_cast<std::size_t>(i);
        const auto q = static_cast<std::size_t>((i + 1) % size_);
        if (std::fabs(wrapDifference(background_[p], background_[q])) >
            tolerance_[p] + tolerance_[q])
            ++distinct_;
    }
    wasOwn_ = own_;
    ++learnt_;
}

void FrameSync::startLearning(const unsigned char* frame) {
    learnt_ = 0;
    agreeing_ = 0;
    established_ = false;
    unmatchedRun_ = 0;
    std::fill(spread_.begin(), spread_.end(), 1.0f);
    std::fill(own_.begin(), own_.end(), 1);
    learn(frame);
}

FrameSync::Verdict FrameSync::withhold(int shiftBytes) {
    ++withheld_;
    Verdict verdict;
    verdict.deliver = false;
    verdict.shiftBytes = shiftBytes;
    return verdict;
}

FrameSync::Verdict FrameSync::check(const unsigned char* frame) {
    if (learnt_ == 0) {
        startLearning(frame);
        return {};
    }
    const int own = classify(frame);
    if (!established_) {
        // Frames that disagree while learning mean the first one was no
        // frame of this stream (or the stream has no steady background).
        if (own * 4 < size_ * 3) {
            startLearning(frame);
            return {};
        }
        learn(frame);
        established_ = ++agreeing_ >= kLearnFrames && distinct_ >= kMinDistinct;
        return {};
    }

    // A lost byte: from some byte on, readings match the next position's
    // background instead of their own, which they matched a frame ago; an
    // extra byte: the previous one's. Scanning from the end finds the suffix
    // where that evidence is largest. A finger on a sample gives none: it did
    // not match its own background a frame ago either.
    const int needed = std::clamp(distinct_ / 8, 3, 8);
    int lostSum = 0, addedSum = 0, lostBest = 0, addedBest = 0;
    int lostAgainst = 0, addedAgainst = 0;
    bool tailSlip = false;
    for (int i = size_ - 1; i >= 0; --i) {
        const auto p = static_cast<std::size_t>(i);
        const bool flipped = wasOwn_[p] != 0 && own_[p] == 0;
        const bool againstLost = own_[p] != 0 && next_[p] == 0;
        const bool againstAdded = own_[p] != 0 && prev_[p] == 0;
        lostSum += flipped && next_[p] != 0 ? 1 : againstLost ? -1 : 0;
        addedSum += flipped && prev_[p] != 0 ? 1 : againstAdded ? -1 : 0;
        lostAgainst += againstLost ? 1 : 0;
        addedAgainst += againstAdded ? 1 : 0;
        lostBest = std::max(lostBest, lostSum);
        addedBest = std::max(addedBest, addedSum);
        // A slip in the last few bytes shows only there, too little to be
        // sure of (the next frame shows it whole): some evidence for it and
        // none against is enough to hold the frame back.
        if (i >= size_ - needed) {
            tailSlip = tailSlip || (lostSum > 0 && lostAgainst == 0) ||
                       (addedSum > 0 && addedAgainst == 0);
        }
    }
    if (lostBest >= needed || addedBest >= needed) {
        ++resyncs_;
        unmatchedRun_ = 0;
        // Lost: the frame's last byte already belongs to the next frame.
        // Added: one byte of this frame is still to come.
        return withhold(lostBest >= addedBest ? -1 : 1);
    }
    if (tailSlip) return withhold(0);

    if (own * 2 < size_) {
        // Read at some other offset altogether (several bytes lost), or a
        // large disturbance: only a rotation that explains the readings
        // better than their own alignment counts as a slip.
        int bestRotation = 0;
        int bestCount = own;
        for (int r = 1; r < size_; ++r) {
            const int count = rotationMatches(frame, r);
            if (count > bestCount) {
                bestCount = count;
                bestRotation = r;
            }
        }
        if (bestRotation != 0 && bestCount * 4 >= size_ * 3) {
            ++resyncs_;
            unmatchedRun_ = 0;
            // Position 0 of the stream sits at byte size - r of this frame.
            return withhold(-bestRotation);
        }
        if (++unmatchedRun_ >= kRelearnAfter) {
            startLearning(frame);
            return {};
        }
        learn(frame);
        return {};
    }
    unmatchedRun_ = 0;
    learn(frame);
    return {};
}

}  // namespace wren::tools
