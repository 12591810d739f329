// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The built wren binary as a child process the test talks to: standard input
// from a pipe the test writes (when asked for), standard output into a pipe
// the test reads, standard error into a file.
struct WrenProcess {
    pid_t pid = -1;
    int input = -1;   // write end of the child's standard input, or -1
    int output = -1;  // read end of the child's standard output
    std::string errorFile;

    // env: extra "NAME=VALUE" entries for the child.
    static WrenProcess start(const std::vector<std::string>& args,
                             const std::vector<std::string>& env, bool pipeInput);
    // Reads standard output until it holds at least lines newlines or ends.
    std::string readLines(int lines);
    // Reads standard output to its end.
    std::string readAll();
    void closeInput();
    // Waits for the child: its exit code, or 128 + the signal that killed it.
    int wait(std::string* stderrText);
    // True once the child sits in the system call number (as /proc shows)
    // or, when kernelWait is given, sleeps in the kernel function of that
    // name (/proc's wchan): under qemu-user the child is the emulator, whose
    // calls /proc numbers as the build machine's, not as the target's.
    // False when /proc cannot tell or it never gets there within 10 s.
    bool waitInSyscall(long number, const char* kernelWait = nullptr) const;
};
