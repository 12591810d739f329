// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace wren::tools {

bool OutputFile::open(const std::string& path, std::string* error) {
    name = path;
    toStdout = path == "-";
    if (toStdout) return true;
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::ostream& OutputFile::stream() {
    return toStdout ? std::cout : file;
}

bool OutputFile::close(std::string* error) {
    std::ostream& out = stream();
    out.flush();
    const bool ok = static_cast<bool>(out);
    if (!toStdout) file.close();
    if (!ok || (!toStdout && file.fail())) {
        if (error) *error = "cannot write " + (toStdout ? std::string("standard output") : name);
        return false;
    }
    return true;
}

}  // namespace wren::tools
