// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdio>

#include "RecordingWriter.h"

namespace wren::tools {

// Writes a recording in the YAML that `libinput record` writes (version 1),
// which `libinput replay` plays back and `libinput analyze ...` reads:
//
//   version: 1
//   ndevices: 1
//   libinput: {version, git}       who wrote it (here: not libinput itself)
//   system: {os, kernel, dmi}      the machine it was written on
//   devices:
//   - node: ...
//     evdev: {name, id: [bus, vendor, product, version], codes: {type: [code...]},
//             absinfo: {code: [min, max, fuzz, flat, resolution]}, properties: [...]}
//     udev: {properties: [ID_INPUT=1, ID_INPUT_TOUCHSCREEN=1]}
//     events:
//     - evdev:                       one entry per SYN_REPORT frame
//       - [sec, usec, type, code, value]  # type / code name value
//
// The events follow the device description at the end of the file, so the
// recording can be streamed; each frame is flushed as it is written.
class LibinputRecordWriter : public RecordingWriter {
  public:
    // Writes to out, which stays owned by the caller and must outlive the writer.
    explicit LibinputRecordWriter(std::FILE* out) : out(out) {}

    bool writeHeader(const libevdev* device, const std::string& node, std::string* error) override;

    bool write(const TouchEvent* events, int count, std::int64_t timeUs,
               std::string* error) override;

  private:
    void writeSystem();
    void writeEvdev(const libevdev* device);

    std::FILE* out = nullptr;
    bool frameOpen = false;
    std::int64_t previousReportUs = 0;
};

}  // namespace wren::tools
