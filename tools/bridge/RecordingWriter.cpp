// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "RecordingWriter.h"

#include <cerrno>
#include <cstring>

namespace wren::tools {

bool RecordingWriter::closedByReader() const {
    return writeErrno == EPIPE;
}

bool RecordingWriter::check(std::FILE* out, std::string* error) {
    if (std::ferror(out) == 0) {
        return true;
    }
    // The stream keeps its error; errno still says why the last write failed.
    if (writeErrno == 0) writeErrno = errno;
    if (error != nullptr) {
        *error = std::string("cannot write the recording: ") + std::strerror(writeErrno);
    }
    return false;
}

}  // namespace wren::tools
