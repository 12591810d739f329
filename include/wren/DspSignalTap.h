// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "WrenExport.h"

// The signal tap: a read-only copy of what the chain computed for the last
// frame, for hosts that build diagnostics (a live view, an inspection report).
//
// The host allocates one DspTapFrame, sets its size and version and attaches
// it with DspSignalTap::attach(). From then on every DspLib::process() call
// copies the frame's intermediate values into it before returning; the
// library never allocates for it and never reads from it. Detached (the
// default) the tap costs one predictable branch per frame, and attached or
// not the output records are the same to the bit.
//
// Layout rules, so that a host built against this header keeps working with
// later libraries: the records are plain data with fixed-size arrays and
// counts; fields are only ever appended at the end of DspTapFrame, and the
// library writes no more than the host's size field says. Values beyond a
// count are left as they were.

// One peak as the peak finder reported it.
struct DspTapPeak {
    std::int32_t index = -1;  // centre sample, -1 for no peak
    float pos = 0.5f;         // position along the line, 0.0 first sample .. 1.0 last
    float value = 0.0f;       // corrected height, filtered-line units (those of Threshold)
    // 1 when the merge path in force uses this peak and it passes that
    // path's test: the primary peak above the line's low threshold in single
    // touch, either peak above the line's high threshold in dual touch.
    std::int32_t taken = 0;
};

// One sensor line (line A: first frame segment, then the third read
// backwards; line B: the middle segment).
struct DspTapLine {
    static constexpr int kMaxRaw = 256;     // samples the splitter can produce
    static constexpr int kMaxPixels = 128;  // samples the history stage and the filter carry

    std::int32_t rawCount = 0;                // samples of raw[], 0..256
    std::int32_t raw[kMaxRaw] = {};           // readings after the split, 0..255
    std::int32_t pixels = 0;                  // samples of the arrays below, 0..128
    std::int32_t unwrapped[kMaxPixels] = {};  // reading followed through the 8-bit wrap, raw units
    std::int32_t baseline[kMaxPixels] = {};   // background of each pixel, raw units
    std::uint8_t baselineValid[kMaxPixels] = {};  // 1 once the pixel has a baseline
    std::int32_t rise[kMaxPixels] = {};  // unwrapped - baseline (0 without baseline), raw units
    float gain = 0.0f;                   // Sensitivity gain applied to rise
    std::int32_t filteredCount = 0;      // samples of filtered[]; 0 when the line was too short
    float filtered[kMaxPixels] = {};     // matched-filter output, filtered-line units
    float thresholdHigh = 0.0f;          // peak threshold of this line, filtered-line units
    float thresholdLow = 0.0f;           // 0.9 x thresholdHigh
    DspTapPeak peaks[2];                 // primary, secondary
};

// What the sensing stage made of the frame.
struct DspTapSensing {
    std::int32_t senseMode = 0;  // merge path in force: 1 single, 2 dual touch, 0 none yet
    // Single touch: 1 while touching; 1 while pressed (a press outlasts a
    // frame that loses the touch).
    std::int32_t touching = 0;
    std::int32_t pressed = 0;
    // Dual touch: 0 no finger, 1 one finger, 2 two fingers, 3 two fingers on one line.
    std::int32_t touchState = 0;
    // The pointers handed to the smoothers, sensor coordinates (a on line A,
    // b on line B, 0..1) with their state 0 none, 1 touch, 2 press. In single
    // touch only pointer 0 is used. This is the pairing: which position on
    // line A belongs with which on line B.
    std::int32_t pointerState[2] = {};
    float pointerA[2] = {};
    float pointerB[2] = {};
    float adaptiveCoef = 1.0f;  // line B's threshold factor learned from its peaks
};

struct DspTapFrame {
    static constexpr std::uint32_t kVersion = 1;

    // Set by the host: sizeof(DspTapFrame) and kVersion as it was compiled.
    std::uint32_t size = sizeof(DspTapFrame);
    std::uint32_t version = kVersion;

    std::uint64_t frames = 0;  // DspLib::process calls with a frame since the tap was attached
    // 1 when this frame went through the chain to the sensing stage; 0 when
    // it was refused (frame size, splits, a line under 8 samples), and the
    // lines below then still describe the last frame that went through.
    std::int32_t accepted = 0;
    std::int32_t frameSize = 0;  // bytes per frame in force
    std::int32_t split0 = 0;     // splits the frame was cut with
    std::int32_t split1 = 0;
    std::int32_t framesLastPeriod = 0;  // frames counted in the last slow-poll period
    std::int32_t threshold = 0;         // Threshold setting in force at the sensing stage
    DspTapLine lines[2];                // line A, line B
    DspTapSensing sensing;
    // The output record process() returns for this frame.
    std::int32_t touchCount = 0;
    float x[2] = {};
    float y[2] = {};
    std::int32_t state[2] = {};
};

class WREN_API DspSignalTap {
  public:
    // Starts copying every later frame into *frame, which must stay valid
    // until detached. Refused (false, tap left as it was) when frame->size is
    // smaller than the first version's record or frame->version is 0; a
    // larger size (a newer host) is accepted and only the fields known here
    // are written. nullptr detaches and returns true. frame->frames restarts
    // at 0.
    static bool attach(DspTapFrame* frame);
    // The record attached, or nullptr.
    static DspTapFrame* attached();
};
