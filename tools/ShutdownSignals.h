// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <csignal>

namespace wren::tools {

// Catches SIGINT and SIGTERM for the lifetime of the object and records that
// one arrived, so that a long-running loop can release its contacts and tidy
// up instead of dying with the device in a touched state. The handlers are
// installed without SA_RESTART: a blocking read returns with EINTR and the
// loop gets to see the request. SIGPIPE is ignored so a closed output shows
// up as a write error. The previous dispositions return on destruction.
//
// One instance at a time per process.
class ShutdownSignals {
  public:
    ShutdownSignals();
    ~ShutdownSignals();
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    // Non-zero once SIGINT or SIGTERM arrived; hand it to FrameReader::setStopFlag.
    static const volatile std::sig_atomic_t* flag();
    static bool requested() { return *flag() != 0; }
    // The signal that arrived last, 0 before any.
    static int signalNumber();

  private:
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    struct sigaction previousPipe {};
};

}  // namespace wren::tools
