// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

// Debian's chromium, headless, for the tests of the pages the tools write.
namespace wren_test {

// chromium from $WREN_CHROMIUM or PATH, or "" when there is none.
inline std::string findChromium() {
    if (const char* set = std::getenv("WREN_CHROMIUM"); set != nullptr && *set != '\0') return set;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return "";
}

// The command line start for a headless run with a fresh profile in profileDir.
inline std::string chromiumCommand(const std::string& chromium, const std::string& profileDir) {
    // The machine has no network: the background services would only fail.
    std::string command = "'" + chromium +
                          "' --headless --disable-gpu --disable-quic --no-first-run "
                          "--disable-background-networking --disable-component-update "
                          "--disable-sync --hide-scrollbars --virtual-time-budget=20000 "
                          "--user-data-dir='" +
                          profileDir + "'";
    // Chromium refuses to start as root with its sandbox; users are not root.
    if (::geteuid() == 0) command += " --no-sandbox";
    return command;
}

}  // namespace wren_test
