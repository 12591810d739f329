// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CaptureWriter.h"

#include <cstddef>

#include "NumberText.h"

namespace wren::sim {

// Writes captures as the text lines that CaptureReader parses, and also formats a CaptureError for
// display, leaving out the line number when it is 0 or less. writeHeader must come before
// writeFrame, because it stores the number of truth fingers that decides whether each frame gets a
// truth line and how long that line is. Frames are built in a shared line buffer and sent to the
// stream as one piece.
std::string CaptureError::message() const {
    if (line <= 0) return reason;
    return "line " + std::to_string(line) + ": " + reason;
}

namespace {

// The source as one line the reader gives back unchanged: a backslash, a
// control character (a newline in a device path) and a blank at either end
// (which the reader would trim) are written as \\ and \xHH. Capped so the
// line stays far below the reader's line limit.
std::string escapedSource(const std::string& source) {
    constexpr std::size_t kMaxSourceBytes =
        1000;  // at most 4000 written, under the 4096 line limit
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const std::size_t length = source.size() < kMaxSourceBytes ? source.size() : kMaxSourceBytes;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(source[i]);
        // Ends are those of the capped text, so a space that the cap leaves last is escaped as
        // well. " a b " becomes \x20a b\x20; the inner space stays.
        const bool atEnd = i == 0 || i + 1 == length;
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f || (atEnd && c == ' ')) {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

CaptureWriter::CaptureWriter(std::ostream& stream) : out(stream) {}

void CaptureWriter::writeHeader(const CaptureHeader& header) {
    // Only settings need version 2.
    const int version = header.settings.empty() ? 1 : CaptureHeader::kVersion;
    std::string text = "wren-capture " + std::to_string(version) + "\n";
    text += "frame-size " + std::to_string(header.frameSize) + "\n";
    text += "frame-bytes " + std::to_string(header.frameBytes) + "\n";
    text += "split " + std::to_string(header.split0) + " " + std::to_string(header.split1) + "\n";
    // Values meaning not known or none are left out here and below. The reader rejects a rate or
    // sense mode of 0, and a missing line gives the same default.
    if (header.rateHz > 0.0) {
        text += "rate-hz ";
        appendNumber(text, header.rateHz);
        text += "\n";
    }
    if (header.senseMode == 1 || header.senseMode == 2)
        text += "sense-mode " + std::to_string(header.senseMode) + "\n";
    if (header.hasLayout) text += "layout " + header.layout.describe() + "\n";
    if (header.truthFingers > 0)
        text += "truth-fingers " + std::to_string(header.truthFingers) + "\n";
    if (header.calibrationRun) text += "calibration-run yes\n";
    for (const CaptureSetting& setting : header.settings)
        text += "setting " + setting.name + " " + setting.value + "\n";
    if (!header.source.empty()) text += "source " + escapedSource(header.source) + "\n";
    text += "data\n";
    out << text;
    truthFingers = header.truthFingers;
}

// Only the start of text gets the "#", so it must be a single line.
void CaptureWriter::writeComment(const std::string& text) {
    out << "# " << text << "\n";
}

// The byte count is not checked against the header here, but the reader accepts only frames of
// exactly frame-bytes bytes.
void CaptureWriter::writeFrame(const CaptureFrame& frame) {
    static const char digits[] = "0123456789abcdef";
    line.assign("F ");
    appendInt(line, frame.timestampUs);
    line.push_back(' ');
    for (unsigned char byte : frame.bytes) {
        line.push_back(digits[byte >> 4]);
        line.push_back(digits[byte & 15]);
    }
    line.push_back('\n');
    if (truthFingers > 0) {
        line.push_back('T');
        for (int i = 0; i < truthFingers; ++i) {
            // The reader demands the full number of fingers, so missing entries are filled with a
            // finger at 0, 0 without contact; surplus entries are not written.
            const FingerTruth finger =
                static_cast<std::size_t>(i) < frame.truth.size() ? frame.truth[i] : FingerTruth{};
            line.push_back(' ');
            appendNumber(line, finger.x);
            line.push_back(' ');
            appendNumber(line, finger.y);
            line.append(finger.down ? " 1" : " 0");
        }
        line.push_back('\n');
    }
    out << line;
}

void CaptureWriter::flush() {
    out.flush();
}

// Does not flush; that is left to the caller.
void CaptureWriter::write(std::ostream& out, const Capture& capture) {
    CaptureWriter writer(out);
    writer.writeHeader(capture.header);
    for (const CaptureFrame& frame : capture.frames) writer.writeFrame(frame);
}

}  // namespace wren::sim
