// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Capture.h"
#include "ReportPageData.h"

namespace wren::tools {

// What the page says about the run besides the frames.
struct InspectPageInfo {
    std::string title;  // the capture's name
    wren::sim::CaptureHeader header;
    int senseMode = 1;
    std::vector<std::pair<std::string, std::string>> settings;  // name, value in force
    std::string summary;                                        // a person's summary table
};

// Writes one self-contained HTML page (no network, no other file): the frame
// data goes in gzip-compressed and base64-encoded, and the page's script
// unpacks it with the browser's own decompression.
// False with a message when the data cannot be compressed.
bool writeInspectPage(const InspectData& data, const InspectPageInfo& info, std::ostream& out,
                      std::string* error);

}  // namespace wren::tools
