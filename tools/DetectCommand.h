// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdio>
#include <string>

#include "InputOptions.h"

namespace wren::tools {

// What `wren detect` was asked to do.
struct DetectOptions {
    std::string input;         // device node, FIFO, file or "-"
    long sampleBytes = 16384;  // bytes to read before judging the frame length
    bool frameOnly = false;    // stop after the frame length; no slides
    InputOptions reading;      // serial settings (frame sync does not apply)
};

// Reads a raw stream and finds its frame: the length from the period of the
// readings (and the idle gaps between frames, where the device has them),
// then, from one slide of a finger along the top edge and one along the left
// edge as prompted on prompts, which samples form line A's two segments and
// line B. Prints the settings (MaxSize, Split0, Split1) to out as lines of
// the settings file, and what it found to prompts. Returns 0 when a layout
// was found, 1 when the stream shows none (or an ambiguous one), 2 for usage
// errors. Ends on SIGINT/SIGTERM with 1.
int runDetect(const DetectOptions& options, std::FILE* out, std::FILE* prompts);

}  // namespace wren::tools
