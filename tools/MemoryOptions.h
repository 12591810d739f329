// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "MemoryFields.h"

namespace CLI {
class App;
}

namespace wren::tools {

// --profile NAME and --set NAME=VALUE (repeatable), alike on every command.
struct MemoryOptions {
    std::string profile;            // "" for none
    std::vector<std::string> sets;  // in command-line order

    // Adds both options to sub, with a help text that lists the names.
    // effect, when given, replaces "applied to the library" in the help of a
    // command that runs no library (it only notes the settings).
    void addTo(CLI::App& sub, const char* effect = nullptr);
    // The checked settings: the profile's, then each --set. False with a
    // message for an unknown profile or a bad setting (a usage error).
    bool resolve(std::vector<wren::sim::MemorySetting>* settings, std::string* error) const;
};

// " set NAME=VALUE NAME=VALUE..." for a capture's source line, "" for none.
std::string sourceSuffix(const std::vector<wren::sim::MemorySetting>& settings);

// The footer text for a command's --help: every named setting with its unit,
// range and default, and every profile.
std::string memorySettingsHelp();

}  // namespace wren::tools
