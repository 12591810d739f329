// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <sys/types.h>

#include <csignal>
#include <streambuf>
#include <string>

namespace wren::tools {

// Reads a file descriptor through a stream buffer. Unlike a file stream it
// stops at a shutdown request: a read interrupted by a signal while *stopFlag
// is set ends the input (as if it had ended there), so a command blocked on
// an idle pipe or FIFO gets to tidy up.
class FdInput : public std::streambuf {
  public:
    FdInput() = default;
    FdInput(const FdInput&) = delete;
    FdInput& operator=(const FdInput&) = delete;
    ~FdInput() override;

    // Opens path ("-" is standard input, which stays open). A FIFO waits for
    // a writer here, unless a shutdown is requested meanwhile. False with a
    // message for a path that cannot be opened or is a directory.
    bool open(const std::string& path, const volatile std::sig_atomic_t* stopFlag,
              std::string* error);
    // True once a read failed for a reason other than a shutdown request.
    bool failed() const { return readError != 0; }
    int error() const { return readError; }
    // True once a shutdown request ended the input.
    bool stopped() const { return stopSeen; }

  protected:
    int_type underflow() override;

  private:
    int fd = -1;
    bool ownsFd = false;
    int readError = 0;
    bool stopSeen = false;
    const volatile std::sig_atomic_t* stop = nullptr;
    char buffer[65536];
};

// Writes a file descriptor through a stream buffer that remembers why a write
// failed and can keep a file whole: commit() marks what is written so far as
// complete, and a later failed write cuts a regular file back to the last
// commit, so a full disk leaves no half line behind.
class FdOutput : public std::streambuf {
  public:
    FdOutput() = default;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;
    ~FdOutput() override;

    // Takes fd over (closed on destruction unless it is standard output).
    void attach(int fd);
    // Writes out the buffer and marks everything so far complete. False
    // once any write failed.
    bool commit();
    // Writes out the buffer and closes the descriptor (standard output is
    // left open). False if anything failed to be written or closed.
    bool close();
    bool failed() const { return writeError != 0; }
    // errno of the first failed write, 0 before any.
    int error() const { return writeError; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    bool drain();
    void fail(int errorNumber);

    int fd = -1;
    int writeError = 0;
    bool regular = false;
    off_t written = 0;    // bytes that reached the file
    off_t committed = 0;  // bytes up to the last commit()
    char buffer[65536];
};

// True when fd is a pipe or socket whose reading end has gone (a pager quit,
// `head` had enough). Writing there is pointless but no failure of ours.
bool readerGone(int fd);

}  // namespace wren::tools
