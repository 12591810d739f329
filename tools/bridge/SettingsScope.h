// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

namespace wren::tools {

// Decides which settings file the library uses for one command, before the
// first DspLib::getInstance(): the file the user named, a fresh file in a
// private temporary directory (removed again on destruction) so that a
// simulated run never writes system files, or the library's own lookup
// (WREN_CONFIG, then /etc/wrenconfig.ini) for a deployed device.
class SettingsScope {
  public:
    enum class Kind { Named, Temporary, Deployed };

    SettingsScope() = default;
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    ~SettingsScope();

    // Named when path is not empty, else the given fallback. False with a
    // message when a temporary directory cannot be made.
    bool select(const std::string& path, Kind fallback, std::string* error);

    // The settings file in force (as the library reports it).
    std::string filePath() const;
    Kind kind() const { return selected; }

  private:
    Kind selected = Kind::Deployed;
    std::string temporaryDirectory;
};

}  // namespace wren::tools
