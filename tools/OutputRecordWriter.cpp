// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OutputRecordWriter.h"

#include <cmath>

#include "NumberText.h"

namespace wren::tools {

namespace {

using wren::sim::appendInt;

// Turns output records into CSV or JSON lines, building each in a string that is reused between
// calls and then sent to the stream in one piece. The format is fixed at construction, and write()
// branches on it for every record. Numbers are appended to the string by helpers, so the stream's
// own precision and flags do not affect them.
void appendFloat(std::string& out, float value, bool json) {
    // JSON has no literal for NaN or infinity, so these become null; in CSV they go to
    // appendNumber like other values.
    if (json && !std::isfinite(value)) {
        out += "null";
        return;
    }
    wren::sim::appendNumber(out, value);
}

}  // namespace

OutputRecordWriter::OutputRecordWriter(std::ostream& stream, Format f) : out(stream), format(f) {}

bool OutputRecordWriter::parseFormat(const std::string& text, Format* f) {
    // On unknown text *f keeps its old value.
    if (text == "csv")
        *f = Format::Csv;
    else if (text == "jsonl")
        *f = Format::Jsonl;
    else
        return false;
    return true;
}

void OutputRecordWriter::write(int frame, std::int64_t timestampUs, const dspOutData& r) {
    line.clear();
    if (format == Format::Csv) {
        // The header goes out with the first record, so a run without records writes no header
        // either.
        if (!headerWritten) {
            out << "frame,timestamp_us,x1,y1,state1,x2,y2,state2,touch_count\n";
            headerWritten = true;
        }
        appendInt(line, frame);
        line += ',';
        appendInt(line, timestampUs);
        line += ',';
        appendFloat(line, r.x1, false);
        line += ',';
        appendFloat(line, r.y1, false);
        line += ',';
        appendInt(line, r.state1);
        line += ',';
        appendFloat(line, r.x2, false);
        line += ',';
        appendFloat(line, r.y2, false);
        line += ',';
        appendInt(line, r.state2);
        line += ',';
        appendInt(line, r.touchCount);
    } else {
        // The keys follow the order of the CSV columns; a field added to one branch belongs in the
        // other and in the header too.
        line += "{\"frame\":";
        appendInt(line, frame);
        line += ",\"timestamp_us\":";
        appendInt(line, timestampUs);
        line += ",\"x1\":";
        appendFloat(line, r.x1, true);
        line += ",\"y1\":";
        appendFloat(line, r.y1, true);
        line += ",\"state1\":";
        appendInt(line, r.state1);
        line += ",\"x2\":";
        appendFloat(line, r.x2, true);
        line += ",\"y2\":";
        appendFloat(line, r.y2, true);
        line += ",\"state2\":";
        appendInt(line, r.state2);
        line += ",\"touch_count\":";
        appendInt(line, r.touchCount);
        line += '}';
    }
    line += '\n';
    out << line;
}

}  // namespace wren::tools
