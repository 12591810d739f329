// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "InputOptions.h"
#include "MemoryOptions.h"
#include "UinputDevice.h"

namespace wren::tools {

// The bridge's sense mode unless told otherwise: the dual-touch path, which
// the device's two slots need. In mode 1 the library reports one pointer,
// and with two fingers on the glass it lands between and on them in turn
// (see docs/libinput-evemu.md); mode 1 is for single-touch frames.
constexpr int kBridgeSenseMode = 2;

// Formats of --dry-run's output and of --record-events.
enum class RecordingFormat { Evemu, Libinput };

// What `wren uinput` was asked to do.
struct UinputOptions {
    std::string input;         // device node, FIFO, file or "-"; empty with scenario
    std::string scenario;      // simulator scenario instead of an input (paced in real time unless
                               // dryRun); empty for a live input
    std::string capture;       // a capture file played at its timestamps instead of an input
    bool fast = false;         // with capture: as fast as possible, the clock still following
                               // the timestamps
    int frameSize = 0;         // bytes per input frame; 0 = the library's (simulated runs only)
    int senseMode = 0;         // 1 or 2; 0 = kBridgeSenseMode for an input, the scenario's own
                               // with scenario
    std::string config;        // settings file; empty = temporary when simulating, else deployed
    bool dryRun = false;       // write a recording instead of creating a device
    std::string output;        // dry-run destination; empty or "-" = standard output
    std::string recordEvents;  // with a device: also record what it delivers here; empty = no
    RecordingFormat format = RecordingFormat::Evemu;  // of output and recordEvents
    DeviceOptions device;                             // name and screen size
    MemoryOptions memory;  // --profile and --set, applied after the sense mode
    InputOptions reading;  // serial settings and frame sync of a live input
};

// Runs the bridge: frames in, library, events out, until the input ends or
// SIGINT/SIGTERM arrives; then releases every contact and removes the device.
// Returns 0 on success (including a stop by signal), 1 on a runtime failure,
// 2 when the options contradict each other or the settings. Messages go to
// stderr as "wren uinput: ...".
int runUinput(const UinputOptions& options);

}  // namespace wren::tools
