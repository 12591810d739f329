// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SettingsFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wren::detail {

namespace {

constexpr std::size_t kCap = kSettingsPathCapacity;
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit (ELOOP beyond it)

// The directory part of path ("." for a bare name, "/" for a root entry).
void directoryOf(const char* path, char (&dir)[kCap]) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(dir, ".");
    } else if (slash == path) {
        std::strcpy(dir, "/");
    } else {
        const std::size_t length = static_cast<std::size_t>(slash - path);
        std::memcpy(dir, path, length);
        dir[length] = '\0';
    }
}

// A link in a world-writable sticky directory is followed only when the
// caller or the directory's owner owns it: another user's link planted in
// /tmp must not redirect a privileged writer.
bool mayFollow(const char* link, const struct stat& linkInfo) {
    char dir[kCap];
    directoryOf(link, dir);
    struct stat dirInfo {};
    if (::stat(dir, &dirInfo) != 0) return false;
    const bool stickyAndOpen = (dirInfo.st_mode & S_ISVTX) != 0 && (dirInfo.st_mode & S_IWOTH) != 0;
    if (!stickyAndOpen) return true;
    return linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == dirInfo.st_uid;
}

// current := the file the link at current names (relative to its directory).
bool followLink(char (&current)[kCap]) {
    char target[kCap];
    const ssize_t n = ::readlink(current, target, sizeof target - 1);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= sizeof target - 1) {
        errno = ENAMETOOLONG;
        return false;
    }
    target[n] = '\0';
    if (target[0] == '/') {
        std::memcpy(current, target, static_cast<std::size_t>(n) + 1);
        return true;
    }
    char dir[kCap];
    directoryOf(current, dir);
    if (std::snprintf(current, kCap, "%s/%s", dir, target) >= static_cast<int>(kCap)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// The regular file (existing or to be created) that writing path means.
bool resolveTarget(const char* path, char (&target)[kCap], struct stat& info, bool& exists) {
    if (std::strlen(path) >= kCap) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(target, path);
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (::lstat(target, &info) != 0) {
            exists = false;
            return errno == ENOENT;  // a new file, or the end of a dangling link
        }
        exists = true;
        if (S_ISREG(info.st_mode)) return true;
        if (!S_ISLNK(info.st_mode)) {
            errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (!mayFollow(target, info)) {
            errno = EACCES;
            return false;
        }
        if (!followLink(target)) return false;
    }
    errno = ELOOP;
    return false;
}

bool writeFully(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a rename or a new name durable.
void syncDirectoryOf(const char* path) {
    char dir[kCap];
    directoryOf(path, dir);
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

// The temporary file beside target: unnamed when the file system allows it
// (named stays ""), else a mkstemp file whose name is left in named.
int createTemporary(const char* target, char (&named)[kCap + 16]) {
    named[0] = '\0';
    char dir[kCap];
    directoryOf(target, dir);
    const int fd = ::open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // EISDIR or EOPNOTSUPP: the kernel or the file system has no unnamed files.
    if (errno != EISDIR && errno != EOPNOTSUPP) return -1;
    std::snprintf(named, sizeof named, "%s.XXXXXX", target);
    const int namedFd = ::mkostemp(named, O_CLOEXEC);
    if (namedFd < 0) named[0] = '\0';
    return namedFd;
}

// Gives an unnamed temporary file a name beside target, so that it can be
// renamed over it (a name cannot be linked over an existing file).
bool nameTemporary(int fd, const char* target, char (&named)[kCap + 16]) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(named, sizeof named, "%s.%ld.%u", target, static_cast<long>(::getpid()),
                      ++counter);
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, named, AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    named[0] = '\0';
    return false;
}

// Owner, group and permission bits of the file being replaced; false when the
// owner or group cannot be kept (the caller is not allowed to give them).
bool copyOwnership(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return ::fchmod(fd, old.st_mode & 0777) == 0;
}

bool rewriteInPlace(const char* target, const char* data, std::size_t size) {
    const int fd = ::open(target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        ok = false;
    }
    // Reserve the growth first, so that a full disk fails before the old
    // content changes; a file system without reservations just goes on.
    const off_t oldSize = ok ? info.st_size : 0;
    if (ok && static_cast<off_t>(size) > oldSize) {
        const int error = ::posix_fallocate(fd, oldSize, static_cast<off_t>(size) - oldSize);
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            errno = error;
            ok = false;
        }
    }
    ok = ok && writeFully(fd, data, size);
    ok = ok && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ok = ok && ::fsync(fd) == 0;
    if (!ok) {
        closeKeepingErrno(fd);
        return false;
    }
    return ::close(fd) == 0;
}

// Fills the temporary file and renames it over target.
bool replaceThroughTemporary(int fd, char (&named)[kCap + 16], const char* target, const char* data,
                             std::size_t size) {
    bool ok = writeFully(fd, data, size) && ::fsync(fd) == 0;
    ok = ok && (named[0] != '\0' || nameTemporary(fd, target, named));
    if (!ok) {
        closeKeepingErrno(fd);
    } else {
        ok = ::close(fd) == 0;
    }
    ok = ok && ::rename(named, target) == 0;
    if (!ok && named[0] != '\0') {
        const int error = errno;
        ::unlink(named);
        errno = error;
    }
    if (ok) syncDirectoryOf(target);
    return ok;
}

}  // namespace

bool replaceFileContent(const char* path, const char* data, std::size_t size) {
    char target[kCap];
    struct stat old {};
    bool exists = false;
    if (!resolveTarget(path, target, old, exists)) return false;

    char named[kCap + 16];
    const int fd = createTemporary(target, named);
    if (fd < 0) return exists && rewriteInPlace(target, data, size);
    const bool owned = exists ? copyOwnership(fd, old) : ::fchmod(fd, 0644) == 0;
    if (!owned) {
        ::close(fd);
        if (named[0] != '\0') ::unlink(named);
        return exists && rewriteInPlace(target, data, size);
    }
    return replaceThroughTemporary(fd, named, target, data, size);
}

long readRegularFile(const char* path, char* buffer, std::size_t capacity) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    std::size_t used = 0;
    while (used < capacity) {
        const ssize_t n = ::read(fd, buffer + used, capacity - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            closeKeepingErrno(fd);
            return -1;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return static_cast<long>(used);
}

}  // namespace wren::detail
