// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <vector>

namespace wren::tools {

// Keeps a headerless frame stream aligned from its own readings. Every byte
// position of a frame is one sensor sample with a background of its own that
// moves slowly (a finger raises a few samples at a time); FrameSync learns
// that background per position. A lost or extra byte shifts the rest of the
// stream by one position, so from that byte on the readings match the
// neighbouring positions' backgrounds instead of their own: check() finds
// the byte where that starts and says how to realign. A frame read at any
// other offset matches the background rotated by that offset, which a full
// search finds. Frames that do not match where they are read are withheld,
// so that no touch is made out of bytes from two frames.
//
// The stream is taken as aligned while the background is learnt (the first
// frames that agree with each other). A stream whose frames never agree
// (random data) or whose samples all read alike (nothing to tell positions
// apart) is passed through unchanged.
class FrameSync {
  public:
    // What to do with a frame and the stream after it.
    struct Verdict {
        bool deliver = true;  // hand the frame on
        // Where the next frame starts, relative to the byte after this frame:
        // n > 0 skips n bytes; n < 0 starts it with the last -n bytes of this frame.
        int shiftBytes = 0;
    };

    // frameBytes: bytes per frame, at least 1.
    explicit FrameSync(int frameBytes);

    // Judges one frame of frameBytes bytes, read at the current alignment,
    // and learns from it when it is delivered. No allocation.
    Verdict check(const unsigned char* frame);

    // Frames realigned so far (each lost or extra byte found counts once).
    long resyncs() const { return resyncs_; }
    // Frames check() told the caller to drop.
    long withheld() const { return withheld_; }
    // True once the background is learnt and alignment is being checked.
    bool tracking() const { return established_; }

    // Counts a realignment the caller made itself (an idle gap in the stream
    // that came part way through a frame).
    void countResync() { ++resyncs_; }

  private:
    bool matches(unsigned char value, int position) const;
    // Fills own_, next_ and prev_; returns how many positions match their own background.
    int classify(const unsigned char* frame);
    // Positions i whose reading matches the background of i + rotation (mod size).
    int rotationMatches(const unsigned char* frame, int rotation) const;
    void learn(const unsigned char* frame);
    void startLearning(const unsigned char* frame);
    Verdict withhold(int shiftBytes);

    int size_ = 0;
    std::vector<float> background_;    // per position, counts (mod 256)
    std::vector<float> spread_;        // per position, mean absolute deviation, counts
    std::vector<float> tolerance_;     // per position, counts a reading may be off and match
    std::vector<signed char> own_;     // per position: matches its own background
    std::vector<signed char> next_;    // ... the next position's (a byte was lost)
    std::vector<signed char> prev_;    // ... the previous position's (a byte was added)
    std::vector<signed char> wasOwn_;  // own_ of the last frame learnt from
    long learnt_ = 0;                  // frames learnt from
    int distinct_ = 0;                 // positions whose background differs from the next one's
    int agreeing_ = 0;                 // frames that agreed while learning
    bool established_ = false;
    int unmatchedRun_ = 0;  // consecutive frames no alignment explains
    long resyncs_ = 0;
    long withheld_ = 0;
};

}  // namespace wren::tools
