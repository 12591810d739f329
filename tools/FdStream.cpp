// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "FdStream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wren::tools {

FdInput::~FdInput() {
    if (ownsFd && fd >= 0) ::close(fd);
}

bool FdInput::open(const std::string& path, const volatile std::sig_atomic_t* stopFlag,
                   std::string* error) {
    stop = stopFlag;
    int opened = STDIN_FILENO;
    if (path != "-") {
        // A signal that is no stop request restarts the open. With the flag set the loop ends and
        // the interrupted call is reported as a failed open.
        do {
            opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (opened < 0 && errno == EINTR && !(stop != nullptr && *stop != 0));
        if (opened < 0) {
            if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info {};
    // Opening a directory for reading succeeds and only the read would fail, so it is caught here
    // with a clearer message.
    if (::fstat(opened, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (opened != STDIN_FILENO) ::close(opened);
        if (error) *error = "cannot read " + path + ": it is a directory";
        return false;
    }
    fd = opened;
    ownsFd = opened != STDIN_FILENO;
    // An empty get area makes the first read from the stream call underflow.
    setg(buffer, buffer, buffer);
    return true;
}

FdInput::int_type FdInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // A read error and a stop are final. A plain end of input is not remembered, so a later call
    // tries the read again.
    if (fd < 0 || readError != 0 || stopSeen) return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // Whatever one read brings is passed on at once, so input from a pipe does not wait
            // for a full buffer.
            setg(buffer, buffer, buffer + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0) return traits_type::eof();
        if (errno == EINTR) {
            if (stop != nullptr && *stop != 0) {
                stopSeen = true;
                return traits_type::eof();
            }
            continue;
        }
        readError = errno;
        return traits_type::eof();
    }
}

FdOutput::~FdOutput() {
    close();
}

void FdOutput::attach(int descriptor) {
    fd = descriptor;
    struct stat info {};
    regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Counting starts at the current offset: a file already standing at byte 100 begins with
    // written and committed at 100, and a cut-back goes no further than that.
    written = regular ? ::lseek(fd, 0, SEEK_CUR) : 0;
    if (written < 0) written = 0;
    committed = written;
    setp(buffer, buffer + sizeof buffer);
}

void FdOutput::fail(int errorNumber) {
    if (writeError == 0) writeError = errorNumber;
    // Cut back to the last whole unit, so that what stays is readable.
    if (regular && written > committed && ::ftruncate(fd, committed) == 0) {
        // ftruncate leaves the file offset beyond the new end, hence the seek. With committed =
        // 1000 and written = 1300, both the size and the offset return to 1000.
        written = committed;
        ::lseek(fd, committed, SEEK_SET);
    }
    setp(buffer, buffer + sizeof buffer);
}

bool FdOutput::drain() {
    // After a failure, later output is discarded, so nothing is written behind the gap.
    if (writeError != 0) {
        setp(buffer, buffer + sizeof buffer);
        return false;
    }
    const char* data = pbase();
    std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is recorded as a full disk.
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        written += n;
    }
    setp(buffer, buffer + sizeof buffer);
    return true;
}

// A full buffer can be written out in the middle of a line, which is why written and committed are
// counted apart. An eof argument just empties the buffer.
FdOutput::int_type FdOutput::overflow(int_type c) {
    if (fd < 0 || !drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdOutput::sync() {
    return fd >= 0 && drain() ? 0 : -1;
}

bool FdOutput::commit() {
    if (fd < 0 || !drain()) return false;
    committed = written;
    return true;
}

bool FdOutput::close() {
    // A repeated call, such as the destructor's after an explicit close, does nothing but return
    // whether a write or close failed.
    if (fd < 0) return writeError == 0;
    bool ok = drain();
    if (fd != STDOUT_FILENO) {
        if (::close(fd) != 0 && ok) {
            writeError = errno;
            ok = false;
        }
    }
    fd = -1;
    return ok;
}

bool readerGone(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
        return false;
    pollfd probe{};
    probe.fd = fd;
    probe.events = POLLOUT;
    // The zero timeout keeps this from blocking. A full pipe that still has a reader reports no
    // event and counts as not gone.
    return ::poll(&probe, 1, 0) == 1 && (probe.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace wren::tools
