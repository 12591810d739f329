// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

#include "ScratchDir.h"
#include "SettingsFile.h"

namespace wren::tools {

// Decides which settings file the library uses for one command, before the
// first DspLib::getInstance(): the file the user named, the library's own
// lookup (WREN_CONFIG, then /etc/wrenconfig.ini) for a deployed device, or a
// fresh file in a private temporary directory so that a simulated run never
// writes system files.
//
// A named or deployed file is checked first (see SettingsFile) and the
// library works on a private copy of it: a run that fails, is refused or is
// interrupted leaves the real file exactly as it was (and creates none);
// only commit() writes it.
class SettingsScope {
  public:
    enum class Kind { Named, Temporary, Deployed };

    SettingsScope() = default;
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

    // Named when path is not empty, else the given fallback. False with a
    // message when the file is unusable or the private copy cannot be made.
    bool select(const std::string& path, Kind fallback, std::string* error);

    // The settings file the command reads and commit() writes: the named or
    // deployed file, or the temporary one.
    std::string filePath() const { return file.path; }
    Kind kind() const { return selected; }
    // False when the named or deployed file did not exist at select().
    bool fileExisted() const { return file.exists; }

    // Adds lines to the file the library is about to read (its private copy
    // or the temporary file), never to the named or deployed file. False
    // with a message.
    bool append(const std::string& text, std::string* error);

    // Writes the store's settings to filePath() (replacing it whole) and
    // points the library there. False with a message on failure.
    bool commit(std::string* error);

  private:
    Kind selected = Kind::Deployed;
    SettingsFile file;
    sim::ScratchDir scratch;
};

}  // namespace wren::tools
