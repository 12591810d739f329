// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wren::tools {

// Finding the frame of an unknown headerless stream (`wren detect`).

// The frame length of a stream of raw readings: the period p in
// [minBytes, maxBytes] at which byte n best matches byte n - p (every sample
// has a steady background), the shortest one when multiples of it match as
// well. 0 when bytes holds fewer than three periods of maxBytes or nothing
// repeats. *meanDifference, when given, gets the mean difference in counts
// at that period.
int findFramePeriod(const std::vector<unsigned char>& bytes, int minBytes, int maxBytes,
                    double* meanDifference = nullptr);

// One read of the stream: where its first byte lies in the stream and how
// long the stream was idle before it, microseconds.
struct StreamChunk {
    std::size_t offset = 0;
    std::int64_t idleUs = 0;
};

// Idle gaps between frames: the phase (stream offset mod period at which a
// frame starts) when most long pauses fall at the same phase.
struct GapInfo {
    bool found = false;
    int phase = 0;                // offset of a frame's first byte, mod period
    std::int64_t shortestUs = 0;  // shortest of those pauses
    int count = 0;                // pauses that agree
};
GapInfo findFrameGaps(const std::vector<StreamChunk>& chunks, int period);

// The byte positions (0..frameBytes-1, relative to where the frames were cut)
// that one slide of a finger along an edge moved across, in the order the
// finger passed them. Frames go in one at a time: first untouched ones (the
// background is learnt from them), then the slide.
class SlideRecorder {
  public:
    explicit SlideRecorder(int frameBytes);

    // Feeds one frame. Returns true once a touch has come and gone (the
    // finger lifted for a while after at least a short slide).
    bool push(const unsigned char* frame);
    // True while a finger is on (some reading well above its background).
    bool touching() const { return touching_; }
    // Positions the finger moved across, in time order; the positions that
    // responded throughout (the other line, held at the edge) are left out.
    std::vector<int> movingPositions() const;
    // Starts over for another slide, keeping the background.
    void nextSlide();

  private:
    int size_;
    long frames_ = 0;
    std::vector<double> background_;
    std::vector<double> spread_;
    bool touching_ = false;
    int quietFrames_ = 0;
    int touchFrames_ = 0;
    std::vector<double> weight_;     // per position: sum of rises during the touch
    std::vector<double> weightedT_;  // per position: sum of rise x frame index
    std::vector<int> activeFrames_;  // per position: frames with a clear rise
};

// A frame layout the library reads: MaxSize, Split0, Split1, and where the
// frames start in the stream.
struct DetectedLayout {
    bool found = false;
    int frameBytes = 0;            // bytes the device sends per frame
    int maxSize = 0;               // MaxSize
    int split0 = 0;                // Split0
    int split1 = 0;                // Split1
    int phase = 0;                 // the device's byte 0 is this position of the cut frames
    bool tailReversed = true;      // line A's last segment runs backwards (what the library reads)
    int mismatches = 0;            // positions the slides disagree with the layout on
    bool ambiguous = false;        // another layout fits as well
    std::string describe() const;  // "line A = bytes 0..19 and 63..44, line B = bytes 20..43"
};

// The layout that explains two slides (one along each line, in either
// order). With phaseKnown, frames were cut where the device starts them.
DetectedLayout matchLayout(int frameBytes, const std::vector<int>& slide1,
                           const std::vector<int>& slide2, bool phaseKnown, int phase);

}  // namespace wren::tools
