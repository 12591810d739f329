// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "Capture.h"

namespace wren::sim {

// Reads the text capture format strictly: every line is checked, and the
// first fault stops reading with its line number and reason. No line longer
// than kMaxLineLength is ever held, and nothing past the faulty line is read.
class CaptureReader {
  public:
    static constexpr int kMaxLineLength = 4096;

    enum class Result { Frame, End, Error };

    // linesBefore: lines of the stream already consumed before it is handed
    // over, so that reported line numbers count from the stream's start.
    explicit CaptureReader(std::istream& in, std::int64_t linesBefore = 0);

    // Reads everything up to and including the "data" line. Call once, first.
    bool readHeader(CaptureHeader* header, CaptureError* error);
    // The next frame with its truth line. End at the end of the stream after
    // a complete frame; Error (with *error set) on any fault, also on every
    // later call.
    Result next(CaptureFrame* frame, CaptureError* error);
    // Lines read so far.
    std::int64_t lineNumber() const { return lineNo; }

    // Header and all frames; false with *error on the first fault.
    static bool readAll(std::istream& in, Capture* capture, CaptureError* error);

  private:
    enum class LineResult { Line, End, Error };
    // Next line that is neither blank nor a comment, without its newline.
    LineResult nextLine(std::string* text, CaptureError* error);
    LineResult rawLine(std::string* text, CaptureError* error);
    bool fail(CaptureError* error, const std::string& reason);
    bool parseFrame(const std::string& text, CaptureFrame* frame, CaptureError* error);
    bool parseTruth(const std::string& text, CaptureFrame* frame, CaptureError* error);
    bool parseHeaderLine(const std::string& text, CaptureHeader* header, unsigned* seen,
                         CaptureError* error);
    bool parseSetting(const std::vector<std::string>& fields, CaptureHeader* header,
                      CaptureError* error);

    std::istream& in;
    CaptureHeader header;
    bool headerRead = false;
    bool failed = false;
    CaptureError failure;
    std::int64_t lineNo = 0;  // 64-bit: counting past 2^31 lines stays defined
    int captureVersion = 0;   // from the first line
    std::int64_t lastTimestampUs = 0;
    bool haveTimestamp = false;
};

}  // namespace wren::sim
