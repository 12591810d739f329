// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "InputOptions.h"
#include "MemoryOptions.h"

namespace wren::tools {

// What `wren calibrate` was asked to do.
struct CalibrateOptions {
    std::string input;      // device node, FIFO, file or "-"; empty with simulate
    bool simulate = false;  // run against the simulator's calibration scenario
    int frameSize = 0;      // bytes per input frame (required with input)
    std::string config;     // settings file; empty = temporary when simulating, else deployed
    MemoryOptions memory;   // --profile and --set, applied once the settings are read
    InputOptions reading;    // serial settings and frame sync of a live input
};

// Runs a three-point calibration: asks the library to start one, feeds it
// frames while telling which target to touch (top left, top right, bottom
// left) with a progress bar per target on a terminal's stderr, stops it once
// the library reports all three captured, and prints the references stored
// in the settings file. Interrupted (SIGINT/SIGTERM), cancelled by a long
// touch on the centre of the screen, or out of input before the end, it
// leaves the settings file as it was and fails. Returns 0, 1 (runtime
// failure) or 2 (usage error); messages as "wren calibrate: ...".
int runCalibrate(const CalibrateOptions& options);

}  // namespace wren::tools
