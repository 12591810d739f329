// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include <wren/dspOutData.h>

namespace wren::tools {

// Writes one line per output record, as CSV (with a header line) or as JSON
// lines. Floats are written in their shortest exact form, so the same run
// gives the same bytes.
class OutputRecordWriter {
  public:
    enum class Format { Csv, Jsonl };

    OutputRecordWriter(std::ostream& out, Format format);
    // frame is the 0-based frame index.
    void write(int frame, std::int64_t timestampUs, const dspOutData& record);

    // "csv" or "jsonl"; false for anything else.
    static bool parseFormat(const std::string& text, Format* format);

  private:
    std::ostream& out;
    Format format;
    bool headerWritten = false;
    std::string line;
};

}  // namespace wren::tools
