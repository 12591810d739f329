// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SettingsScope.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <wren/Memory.h>

namespace wren::tools {

namespace {

// The store keeps paths shorter than this; a longer one would silently
// fall back to the deployed file.
constexpr std::size_t kMaxPathLength = 4095;

// Leaves the library's path as it was when the new one is too long; a path of exactly 4095
// characters is still accepted.
bool pointLibraryAt(const std::string& path, std::string* error) {
    if (path.size() > kMaxPathLength) {
        if (error) *error = "settings file path is too long: " + path;
        return false;
    }
    Memory::setFilePath(path.c_str());
    return true;
}

}  // namespace

// On success the library works on a copy in the scratch directory, while file.path keeps the
// chosen path for commit(). For Kind::Temporary both are the same path.
bool SettingsScope::select(const std::string& path, Kind fallback, std::string* error) {
    selected = path.empty() ? fallback : Kind::Named;
    if (!scratch.create(error)) return false;
    const std::string copy = scratch.file("wrenconfig.ini");
    if (selected == Kind::Temporary) {
        file.path = copy;
        file.exists = false;
        return pointLibraryAt(copy, error);
    }
    std::string real = path;
    if (selected == Kind::Deployed) {
        Memory::setFilePath(nullptr);
        // Asked after the path was reset above, so the order of the two calls matters.
        real = Memory::getFilePath();
    }
    // Goes through pointLibraryAt() for its message about the length, before load() would fail to
    // open the path.
    if (real.size() > kMaxPathLength) return pointLibraryAt(real, error);
    // A missing file is allowed; no copy is written then.
    if (!file.load(real, true, error)) return false;
    if (file.exists) {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << file.text;
        // Closed before the test, because a failed write of buffered data may show only here.
        out.close();
        if (!out) {
            if (error) *error = "cannot copy " + real + " to " + copy + ": " + std::strerror(errno);
            return false;
        }
    }
    return pointLibraryAt(copy, error);
}

// Changes the scratch copy alone: neither file.text nor the file at the chosen path follows.
// select() must have succeeded before.
bool SettingsScope::append(const std::string& text, std::string* error) {
    const std::string copy = scratch.file("wrenconfig.ini");
    std::ofstream out(copy, std::ios::binary | std::ios::app);
    // On a line of its own even when the file's last line has no newline.
    out << "\n" << text;
    out.close();
    if (!out) {
        if (error) *error = "cannot write the settings file " + copy;
        return false;
    }
    return true;
}

// Writes the values the library holds, not the text of the copy, to the chosen path. The library
// is not pointed back at the copy afterwards, even when writing fails.
bool SettingsScope::commit(std::string* error) {
    if (!pointLibraryAt(file.path, error)) return false;
    if (!Memory::getInstance()->writeFile()) {
        if (error) *error = "cannot write the settings file " + file.path;
        return false;
    }
    file.exists = true;
    return true;
}

}  // namespace wren::tools
