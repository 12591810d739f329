// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SettingsScope.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <wren/Memory.h>

namespace wren::tools {

// Points the library at one settings file and cleans up after itself. select() picks the file and
// hands its path to Memory; where that is a temporary one, it remembers the directory, which the
// destructor deletes with everything in it. Removal errors go into an error code, since a
// destructor must not throw.
SettingsScope::~SettingsScope() {
    if (!temporaryDirectory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporaryDirectory, ignored);
    }
}

bool SettingsScope::select(const std::string& path, Kind fallback, std::string* error) {
    if (!path.empty()) {
        selected = Kind::Named;
        Memory::setFilePath(path.c_str());
        // The store refuses paths it cannot hold and falls back to the
        // deployed file; never let a demo or a test write there by accident.
        if (path != Memory::getFilePath()) {
            if (error != nullptr) {
                *error = "settings file path is too long: " + path;
            }
            return false;
        }
        return true;
    }
    selected = fallback;
    if (fallback != Kind::Temporary) {
        // Null leaves the choice of file to the library's own lookup.
        Memory::setFilePath(nullptr);
        return true;
    }
    std::error_code failure;
    std::filesystem::path base = std::filesystem::temp_directory_path(failure);
    if (failure) {
        // Reached when, for example, TMPDIR names a directory that does not exist.
        base = "/tmp";
    }
    std::string pattern = (base / "wren-XXXXXX").string();
    // Replaces the X characters in pattern in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        if (error != nullptr) {
            *error = "cannot make a temporary settings directory in " + base.string() + ": " +
                     std::strerror(errno);
        }
        return false;
    }
    // Recorded only once the directory exists, and before the path check below, so a refused path
    // still gets its directory removed.
    temporaryDirectory = pattern;
    const std::string file = temporaryDirectory + "/wrenconfig.ini";
    Memory::setFilePath(file.c_str());
    if (file != Memory::getFilePath()) {
        if (error != nullptr) {
            *error = "temporary settings path is too long: " + file;
        }
        return false;
    }
    return true;
}

std::string SettingsScope::filePath() const {
    const char* path = Memory::getFilePath();
    return path != nullptr ? path : "";
}

}  // namespace wren::tools
