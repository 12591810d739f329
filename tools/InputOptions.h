// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "FrameReader.h"

namespace CLI {
class App;
}

namespace wren::tools {

// How a live frame input is read, alike on every command that reads one:
// --baud, --parity, --stop-bits (ttys only), --frame-gap-us, --resync and
// --verbose.
struct InputOptions {
    int baud = 0;
    std::string parity = "none";
    int stopBits = 1;
    long frameGapUs = 0;
    std::string resync = "auto";
    bool verbose = false;

    // Adds the options to sub.
    void addTo(CLI::App& sub);
    // The reader's options; messages will read "wren <command>: ...".
    FrameReader::Options readerOptions(const std::string& command) const;
};

}  // namespace wren::tools
