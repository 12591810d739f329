// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

// The handler does nothing but store to two file-wide flags, which the constructor clears and the
// static accessors read, so a polling loop sees a stop without holding the object.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t lastSignal = 0;

void onShutdownSignal(int signal) {
    // Stored before the flag, so code that sees the flag set also finds the signal's number.
    lastSignal = signal;
    stopRequested = 1;
}

}  // namespace

ShutdownSignals::ShutdownSignals() {
    // Cleared before the handlers are installed, so a signal arriving during construction is not
    // lost.
    stopRequested = 0;
    lastSignal = 0;
    struct sigaction action {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART, see the class comment
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

ShutdownSignals::~ShutdownSignals() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

const volatile std::sig_atomic_t* ShutdownSignals::flag() {
    return &stopRequested;
}

int ShutdownSignals::signalNumber() {
    return lastSignal;
}

}  // namespace wren::tools
