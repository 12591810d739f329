// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wren::tools {

namespace {

// Reads a settings file into memory after checking that it is a regular file of limited size.
// load() first resets the object, so a failed load leaves exists false and text empty. It then
// opens the path, checks the open descriptor and reads it to the end. Success has two forms: the
// content was read and exists is true, or the file is missing where that is allowed and exists
// stays false.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// "conf/a.ini" gives "conf" and "a.ini" gives "."; "/a.ini" needs its own case, as the text before
// its slash is empty.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool SettingsFile::load(const std::string& file, bool mayBeMissing, std::string* error) {
    path = file;
    exists = false;
    text.clear();
    const std::string what = "settings file " + file;
    if (file.empty()) return fail(error, "the settings file path is empty");
    if (file.back() == '/') return fail(error, what + " is a directory");
    // Non-blocking, so that a FIFO is refused below instead of waiting for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int why = errno;
        if (why != ENOENT) return fail(error, "cannot read " + what + ": " + std::strerror(why));
        const std::string dir = directoryOf(file);
        struct stat info {};
        // ENOENT also arises when the directory is missing. That is refused even if the file may
        // be missing, as the file could not be created there.
        if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return fail(error, what + ": the directory " + dir + " does not exist");
        if (!mayBeMissing) return fail(error, what + " does not exist");
        return true;
    }
    struct stat info {};
    // Checks the descriptor rather than the path, so the file examined is the one that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool dir = S_ISDIR(info.st_mode);
        ::close(fd);
        return fail(error, what + (dir ? " is a directory" : " is not a regular file"));
    }
    // The extra byte tells a file of exactly kMaxBytes, which is accepted, from a longer one,
    // without reading the rest.
    char buffer[kMaxBytes + 1];
    std::size_t used = 0;
    while (used < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + used, sizeof buffer - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            return fail(error, "cannot read " + what + ": " + std::strerror(why));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (used > kMaxBytes)
        return fail(error, what + " is larger than " + std::to_string(kMaxBytes) +
                               " bytes: not a settings file");
    text.assign(buffer, used);
    exists = true;
    return true;
}

}  // namespace wren::tools
