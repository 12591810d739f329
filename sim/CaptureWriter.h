// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <ostream>
#include <string>

#include "Capture.h"

namespace wren::sim {

// Writes the text capture format: the header, then one line per frame and one
// ground-truth line after each frame of a capture with ground truth. Numbers
// are written so that the reader gets back exactly the same values.
class CaptureWriter {
  public:
    explicit CaptureWriter(std::ostream& out);

    // Writes the header up to and including the "data" line. Call once, first.
    void writeHeader(const CaptureHeader& header);
    // A comment line ("# " + text); text must be one line.
    void writeComment(const std::string& text);
    // One frame, and its truth line when the header has truthFingers > 0.
    // The caller keeps frame.bytes at frameBytes and frame.truth at
    // truthFingers entries.
    void writeFrame(const CaptureFrame& frame);
    // Pushes what is written to the stream's destination.
    void flush();

    // A whole capture.
    static void write(std::ostream& out, const Capture& capture);

  private:
    std::ostream& out;
    int truthFingers = 0;
    std::string line;  // reused per frame
};

}  // namespace wren::sim
