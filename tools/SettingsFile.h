// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>
#include <string>

namespace wren::tools {

// A settings file as a command finds it before the library sees it: the
// tools never hand the library a path they have not checked, so a wrong
// --config is a clear error instead of a silent run on defaults, a hang on a
// FIFO or an endless read of /dev/zero.
struct SettingsFile {
    // A settings file is 22 short lines (about 600 bytes); anything longer
    // than this is not one.
    static constexpr std::size_t kMaxBytes = 8192;

    std::string path;
    bool exists = false;  // false: the path names a file still to be created
    std::string text;     // the content when it exists

    // Reads path without blocking: it must be a regular file of at most
    // kMaxBytes that can be read, or, when mayBeMissing, not exist in a
    // directory that does. False with a message naming the path and the fault
    // (a directory, a missing directory, not a regular file, too large,
    // unreadable).
    bool load(const std::string& path, bool mayBeMissing, std::string* error);
};

}  // namespace wren::tools
