// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wren::tools {

// Points a stream at a path or at standard output and turns write failures into a false result and
// a message. open() has to come first, since it attaches the descriptor; commit() may follow
// wherever the output is whole.
bool OutputFile::open(const std::string& path, std::string* error) {
    if (path == "-") {
        name = "standard output";
        buffer.attach(STDOUT_FILENO);
        return true;
    }
    name = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    buffer.attach(fd);
    return true;
}

bool OutputFile::commit() {
    // A stream that is already bad skips the buffer's commit, so nothing after a failure is marked
    // whole.
    if (!out || !buffer.commit()) {
        out.setstate(std::ios::badbit);
        return false;
    }
    return true;
}

bool OutputFile::close(std::string* error) {
    out.flush();
    // buffer.close() stands first so that it runs even when the stream is bad.
    const bool ok = buffer.close() && static_cast<bool>(out);
    if (!ok && error) *error = failure();
    return ok;
}

bool OutputFile::closedByReader() const {
    return buffer.error() == EPIPE;
}

std::string OutputFile::failure() const {
    const int why = buffer.error();
    return "cannot write " + name + (why != 0 ? std::string(": ") + std::strerror(why) : "");
}

}  // namespace wren::tools
