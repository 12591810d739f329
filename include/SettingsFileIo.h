// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstddef>

// The file-system side of the settings store: how Memory replaces and reads
// its file safely, whoever owns it and whatever the path names. Nothing here
// allocates; every failure returns false (or -1) with errno set.
namespace wren::detail {

// Longest path handled, terminator included (PATH_MAX).
constexpr std::size_t kSettingsPathCapacity = 4096;

// Replaces the content of the file at path with size bytes of data:
// - A symbolic link is followed to the file it names, hop by hop, and that
//   file is replaced; the link stays. A link in a world-writable sticky
//   directory (such as /tmp) is followed only when its owner is the caller or
//   the directory's owner, as the kernel's protected_symlinks rule does
//   (EACCES otherwise).
// - Only a regular file is written, or a new one created (mode 0644). A
//   directory (EISDIR), device, FIFO or socket (EINVAL) is refused untouched.
// - The new content goes to an unnamed temporary file in the target's
//   directory, which gets the old file's owner, group and permission bits
//   (never its set-id or sticky bits), is synced and then renamed over the
//   old file: a crash or a full disk leaves the old file whole, and a killed
//   writer leaves no temporary file behind (except when killed in the instant
//   between naming the finished file and renaming it, or where the file
//   system has no unnamed files).
// - When no temporary file can be made there (a directory the caller cannot
//   write) or it cannot be given the old owner and group, the file is
//   rewritten in place instead: its owner, group, mode and inode stay, the
//   space the new content needs is reserved first (a full disk fails before
//   any byte changes), and the new content is synced. A crash during that
//   write can leave a mixture of old and new content.
bool replaceFileContent(const char* path, const char* data, std::size_t size);

// Reads up to capacity bytes from the start of the regular file at path into
// buffer, opened without blocking, so that a FIFO, a device or a socket is
// refused at once (EINVAL) instead of hanging or streaming forever. Returns
// the number of bytes read, or -1.
long readRegularFile(const char* path, char* buffer, std::size_t capacity);

}  // namespace wren::detail
