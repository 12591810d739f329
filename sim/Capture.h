// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SensorLayout.h"

namespace wren::sim {

// Where one finger really was in one frame (screen coordinates).
struct FingerTruth {
    double x = 0.0;
    double y = 0.0;
    bool down = false;  // in contact
};

// One library setting in force when a capture was made: one of the 22
// settings-file keys or a named Memory field, and its value as text (a whole
// number, or a float in the shortest form that reads back the same).
struct CaptureSetting {
    std::string name;
    std::string value;
};

// The self-description at the top of a capture file.
struct CaptureHeader {
    // Version 2 adds "setting" lines; a capture without them is written as
    // version 1, which every reader since the first reads.
    static constexpr int kVersion = 2;
    static constexpr int kMaxSettings = 256;
    static constexpr int kMaxFrameBytes = 1024;
    static constexpr int kMaxTruthFingers = 8;

    int frameSize = 64;  // MaxSize: the samples the library splits (9..256)
    int frameBytes =
        64;           // bytes stored per frame, what the host hands to DspLib::process (1..1024)
    int split0 = 20;  // Split0, at least 1; split0 + split1 <= frameSize
    int split1 = 24;  // Split1, at least 1
    double rateHz = 0.0;          // nominal frame rate, information only; 0 = not known
    int senseMode = 0;            // 1 single touch, 2 dual touch, 0 = not known
    bool hasLayout = false;       // layout below is known (simulated captures)
    SensorLayout layout;          // screen-to-sensor map the frames were made with
    int truthFingers = 0;         // ground-truth fingers per frame (0..8); 0 = no ground truth
    bool calibrationRun = false;  // a host would run a three-point calibration during the capture
    std::string source;           // free text: what made the capture (one line)
    // The library's settings in force while recording, in order; empty when
    // not known (simulated captures, version 1).
    std::vector<CaptureSetting> settings;
};

// One frame: when it arrived, its bytes, and the ground truth if any.
struct CaptureFrame {
    std::int64_t timestampUs = 0;      // microseconds since the Unix epoch
    std::vector<unsigned char> bytes;  // frameBytes of them
    std::vector<FingerTruth> truth;    // truthFingers entries when the capture has ground truth
};

// A whole capture in memory.
struct Capture {
    CaptureHeader header;
    std::vector<CaptureFrame> frames;
};

// Why a capture was rejected: 1-based line number (0 for the stream as a
// whole) and a reason a person reads.
struct CaptureError {
    std::int64_t line = 0;  // 64-bit: a stream may hold more than 2^31 lines
    std::string reason;
    // "line N: reason", or the reason alone for line 0.
    std::string message() const;
};

}  // namespace wren::sim
