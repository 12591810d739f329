// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdio>

#include "EventSink.h"

namespace wren::tools {

// Writes events as the text lines of evemu's event format:
//
//   E: <seconds>.<microseconds> <type> <code> <value>\t# <type name> / <code name> <value>
//
// type and code as four hex digits, value as a decimal of at least four
// characters (-1 prints as -001), and after each SYN_REPORT the comment
// "------------ SYN_REPORT (0) ---------- +<ms>ms" with the time since the
// previous report. Such a stream replays onto an existing device with
// evemu-play; it carries no device description, only comment lines that say
// what the device would have been.
class EvemuWriter : public EventSink {
  public:
    // Writes to out, which stays owned by the caller and must outlive the writer.
    explicit EvemuWriter(std::FILE* out) : out(out) {}

    // Comment lines naming the device and its axes; call once before write().
    bool writeHeader(const char* deviceName, std::string* error);

    bool write(const TouchEvent* events, int count, std::int64_t timeUs,
               std::string* error) override;

    // One event as a line without the trailing newline, for tests and logs.
    static std::string formatEvent(const TouchEvent& event, std::int64_t timeUs,
                                   std::int64_t previousReportUs);

  private:
    bool check(std::string* error);

    std::FILE* out = nullptr;
    std::int64_t previousReportUs = 0;
};

}  // namespace wren::tools
