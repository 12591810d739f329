// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wren/dspOutData.h>
#include "Capture.h"
#include "FrameClock.h"
#include "MemoryFields.h"

namespace wren::sim {

struct ReplaySettings {
    // The settings file the library reads at start-up and writes when a
    // calibration run ends. It is replaced by start(); never /etc.
    std::string settingsPath;
    // Content of a settings file to start from; empty for the built-in defaults.
    std::string baseSettings;
    // 1 or 2 selects the merge path; 0 takes the capture's, or 1 when unknown.
    int senseMode = 0;
    // Give the library the calibration that the capture's layout implies, as
    // if the device had been calibrated perfectly: the sensor reference of
    // each screen target is the layout's image of it. Not applied to a
    // calibration run, which has to find the references itself.
    bool calibrationFromLayout = true;
    // Named settings applied last, after the sense mode (so senseMode here wins).
    std::vector<MemorySetting> memorySettings;
};

// What a calibration run during a replay achieved.
struct CalibrationOutcome {
    bool requested = false;
    bool done = false;
    int doneFrame = -1;      // frame after which the third target was captured
    double sensorA[3] = {};  // captured references, top-left, top-right, bottom-left
    double sensorB[3] = {};
    double screenX[3] = {};  // the screen targets they belong to
    double screenY[3] = {};
};

// Runs the library over capture frames, as a host would: the capture's frame
// size and split go into the settings, the frames' timestamps drive the slow
// clock, and a capture marked as a calibration run starts a calibration
// before the first frame and stops it once the library reports it done.
// The library is a set of process-wide singletons, so one process replays at
// most one capture.
class ReplayRunner {
  public:
    ReplayRunner() = default;
    ReplayRunner(const ReplayRunner&) = delete;
    ReplayRunner& operator=(const ReplayRunner&) = delete;

    // Writes the settings file, builds the library and applies the sense mode
    // and calibration. False with a message when the settings file cannot be
    // written or a replay already ran in this process.
    bool start(const CaptureHeader& header, const ReplaySettings& settings, std::string* error);
    // One frame through DspLib::process at the frame's timestamp.
    dspOutData step(const CaptureFrame& frame);

    int senseMode() const { return mode; }
    const CalibrationOutcome& calibration() const { return outcome; }

  private:
    void followCalibration();

    CaptureHeader header;
    int mode = 1;
    int frameIndex = 0;
    // The frames' timestamps as the slow clock's time: installed by start(),
    // and the system clock is back once the runner goes.
    std::optional<FrameClock> clock;
    std::vector<unsigned char> buffer;
    CalibrationOutcome outcome;
};

}  // namespace wren::sim
