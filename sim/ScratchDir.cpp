// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ScratchDir.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wren::sim {

ScratchDir::~ScratchDir() {
    if (dir.empty()) return;
    // Flat: the library writes only its settings file and a temporary file
    // beside it.
    if (DIR* d = opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
        for (const std::string& name : names) unlink(file(name).c_str());
    }
    rmdir(dir.c_str());
}

bool ScratchDir::create(std::string* error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wren-XXXXXX";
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
