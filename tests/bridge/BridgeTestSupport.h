// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Capture.h"
#include "TouchEvent.h"

namespace bridge_test {

// Runs `wren <args...>` in this process with the bridge's subcommands, as the
// wren command would: parse errors give 2, otherwise the subcommand's code.
int runWren(const std::vector<std::string>& args);

// As runWren, also collecting what went to stdout and stderr.
struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};
RunResult runWrenCaptured(const std::vector<std::string>& args);

// One SYN_REPORT-terminated group of an evemu event stream.
struct EvemuFrame {
    std::int64_t timeUs = 0;
    std::vector<wren::tools::TouchEvent> events;  // the SYN_REPORT included, last
};

// Parses "E:" lines strictly (comment lines, blank lines and the device
// description before the first event skipped). False
// with the line number and reason for a malformed line or events after the
// last SYN_REPORT.
bool parseEvemu(const std::string& text, std::vector<EvemuFrame>* frames, std::string* error);

// One contact as a reader of the stream sees it.
struct Contact {
    int slot = -1;
    int trackingId = -1;
    std::int64_t downUs = -1;
    std::int64_t upUs = -1;  // -1: never lifted
    struct Sample {
        std::int64_t timeUs;
        int x;
        int y;
    };
    std::vector<Sample> positions;  // one per frame while down, after that frame's events
};

// The state a multi-touch reader builds from the stream: contacts in the
// order they went down, and the key and axis values at the end.
struct StreamState {
    std::vector<Contact> contacts;
    bool touch = false;
    bool finger = false;
    bool doubleTap = false;
    int maxConcurrent = 0;
    std::vector<std::string> faults;  // protocol faults seen (keys inconsistent with contacts, ...)
};
StreamState follow(const std::vector<EvemuFrame>& frames);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A path in the test's private directory.
std::string tempPath(const std::string& name);

// The simulator's frames of a built-in scenario with the default layout.
wren::sim::Capture scenarioFrames(const std::string& name);
// The raw frame bytes of a capture, back to back, as a device would deliver them.
std::string rawBytes(const wren::sim::Capture& capture, std::size_t firstFrames = SIZE_MAX);

}  // namespace bridge_test
