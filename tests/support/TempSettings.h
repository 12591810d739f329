// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

// A private directory for one test process, holding the settings file that
// Memory reads and writes instead of /etc/wrenconfig.ini.
class TempSettings {
  public:
    // Creates the directory and points Memory at <dir>/wrenconfig.ini.
    static void install();
    static const std::string& directory();
    static const std::string& filePath();
    // Whole content of the settings file, or "" when it does not exist.
    static std::string readSettingsFile();
    // Replaces the settings file with text.
    static void writeSettingsFile(const std::string& text);
    static void removeAll();
};
