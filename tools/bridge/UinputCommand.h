// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "InputOptions.h"
#include "MemoryOptions.h"

namespace wren::tools {

// What `wren uinput` was asked to do.
struct UinputOptions {
    std::string input;       // device node, FIFO, file or "-"; empty with scenario
    std::string scenario;    // simulator scenario instead of an input (paced in real time unless
                             // dryRun); empty for a live input
    int frameSize = 0;       // bytes per input frame; 0 = the library's (simulated runs only)
    int senseMode = 0;       // 1 or 2; 0 keeps the default (the scenario's when simulating)
    std::string config;      // settings file; empty = temporary when simulating, else deployed
    bool dryRun = false;     // write evemu text instead of creating a device
    std::string output;      // dry-run destination; empty or "-" = standard output
    std::string deviceName;  // empty = UinputDevice::kDefaultName
    MemoryOptions memory;    // --profile and --set, applied after the sense mode
    InputOptions reading;    // serial settings and frame sync of a live input
};

// Runs the bridge: frames in, library, events out, until the input ends or
// SIGINT/SIGTERM arrives; then releases every contact and removes the device.
// Returns 0 on success (including a stop by signal), 1 on a runtime failure,
// 2 when the options contradict each other or the settings. Messages go to
// stderr as "wren uinput: ...".
int runUinput(const UinputOptions& options);

}  // namespace wren::tools
