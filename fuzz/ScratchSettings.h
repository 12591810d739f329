// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

// A settings file of this process's own for a fuzz target. It lives on the
// memory file system when there is one: every setConfig() syncs the file, and
// a sync on a disk costs milliseconds where the target needs microseconds.
inline std::string scratchSettingsPath(const char* target) {
    struct stat shm {};
    const bool haveShm =
        ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0;
    return std::string(haveShm ? "/dev/shm" : "/tmp") + "/wren-fuzz-" + target + "-" +
           std::to_string(::getpid()) + ".ini";
}
