// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdio>

#include "RecordingWriter.h"

namespace wren::tools {

// Writes an evemu recording (format 1.3), which evemu-device turns back into
// a device and evemu-play replays onto one:
//
//   # EVEMU 1.3                 always the first line
//   # ...                       comments: the device in words
//   N: <name>
//   I: <bus> <vendor> <product> <version>          four hex digits each
//   P: <property bits>                             8 bytes a line, hex
//   B: <type> <code bits>                          8 bytes a line, per type
//   A: <code> <min> <max> <fuzz> <flat> <resolution>
//   E: <seconds>.<microseconds> <type> <code> <value>\t# <type name> / <code name> <value>
//
// The B: lines are those evemu-record takes from a device: for every event
// type the kernel answers a bit query for, as many bytes as it answers with
// (EV_SYN's bits are the device's event types), so that the description
// reads like one taken from the device.
// Events: type and code as four hex digits, value as a decimal of at least
// four characters (-1 prints as -001), and after each SYN_REPORT the comment
// "------------ SYN_REPORT (0) ---------- +<ms>ms" with the time since the
// previous report.
class EvemuWriter : public RecordingWriter {
  public:
    // Writes to out, which stays owned by the caller and must outlive the writer.
    explicit EvemuWriter(std::FILE* out) : out(out) {}

    bool writeHeader(const libevdev* device, const std::string& node, std::string* error) override;

    bool write(const TouchEvent* events, int count, std::int64_t timeUs,
               std::string* error) override;

    // One event as a line without the trailing newline, for tests and logs.
    static std::string formatEvent(const TouchEvent& event, std::int64_t timeUs,
                                   std::int64_t previousReportUs);

  private:
    void writeComments(const libevdev* device, const std::string& node);
    void writeBits(const libevdev* device);

    std::FILE* out = nullptr;
    std::int64_t previousReportUs = 0;
};

}  // namespace wren::tools
