// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "InputOptions.h"
#include "MemoryOptions.h"

namespace wren::tools {

// What `wren calibrate` was asked to do.
struct CalibrateOptions {
    std::string input;          // device node, FIFO, file or "-"; empty with simulate
    bool simulate = false;      // run against the simulator's calibration scenario
    int frameSize = 0;          // bytes per input frame (required with input)
    std::string config;         // settings file; empty = temporary when simulating, else deployed
    MemoryOptions memory;       // --profile and --set, applied once the settings are read
    InputOptions reading;       // serial settings and frame sync of a live input
    std::string screenMm;       // "WxH" in mm: positions in mm, and the check's scale
    bool show = false;          // draw a map of the screen with each target on stdout
    double checkLimitMm = 5.0;  // largest error a check touch may show
    std::vector<std::string> misses;  // simulated mis-touches, "top-left:DX,DY"
};

// Runs a three-point calibration: asks the library to start one, feeds it
// frames while telling which target to touch and where it is (top left, top
// right, bottom left, as the settings place them) with a progress bar per
// target on a terminal's stderr, and stops it once the library reports all
// three captured. Then it asks for two check touches (the centre and the
// corner opposite the top left target) and refuses the run when either is
// reported further than checkLimitMm from its point. Only a run that passes
// writes the settings file, and it prints the references stored there.
// Interrupted (SIGINT/SIGTERM), cancelled by a long touch on the centre of
// the screen, refused, or out of input before the end, it leaves the
// settings file as it was and fails. Returns 0, 1 (runtime failure or
// refused) or 2 (usage error); messages as "wren calibrate: ...".
int runCalibrate(const CalibrateOptions& options);

}  // namespace wren::tools
