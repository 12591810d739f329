// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ScratchDir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace wren::sim {

// Owns a temporary directory: create() makes it and stores its path, and the destructor removes
// the tree, or does nothing if no directory was made.
ScratchDir::~ScratchDir() {
    if (dir.empty()) return;
    std::error_code ignored;  // a directory someone else emptied is no failure
    std::filesystem::remove_all(dir, ignored);
}

bool ScratchDir::create(std::string* error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wren-XXXXXX";
    // mkdtemp() replaces the X characters in place, so it needs a writable, null-terminated copy;
    // the final path is read back from the buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        if (error)
            *error =
                "cannot create a temporary directory in " + pattern + ": " + std::strerror(errno);
        return false;
    }
    dir = buffer.data();
    return true;
}

std::string ScratchDir::file(const std::string& name) const {
    return dir + "/" + name;
}

}  // namespace wren::sim
