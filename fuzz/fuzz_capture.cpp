// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The capture reader on any text: it must reject what is malformed with a
// line number and a reason, never crash, and never keep more than the header
// allows.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CaptureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    wren::sim::CaptureReader reader(in);
    wren::sim::CaptureHeader header;
    wren::sim::CaptureError error;
    if (!reader.readHeader(&header, &error)) {
        if (error.reason.empty()) std::abort();  // a rejection always says why
        return 0;
    }
    wren::sim::CaptureFrame frame;
    for (;;) {
        const auto result = reader.next(&frame, &error);
        if (result == wren::sim::CaptureReader::Result::End) break;
        if (result == wren::sim::CaptureReader::Result::Error) {
            if (error.reason.empty() || error.line <= 0) std::abort();
            break;
        }
        if (static_cast<int>(frame.bytes.size()) != header.frameBytes) std::abort();
        if (static_cast<int>(frame.truth.size()) != header.truthFingers) std::abort();
    }
    return 0;
}
