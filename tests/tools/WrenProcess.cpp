// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "WrenProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempSettings.h"

// Runs the wren binary as a child through fork and execv, and lets a test feed, read and reap it
// over pipes. start() hands back the parent's pipe ends, which the read methods and closeInput()
// then use. wait() reaps the child before it closes the output pipe and does not drain it, so read
// large output first, or a child blocked on a full pipe never exits.
WrenProcess WrenProcess::start(const std::vector<std::string>& args,
                               const std::vector<std::string>& env, bool pipeInput) {
    WrenProcess p;
    static int serial = 0;
    // The counter gives each child of this test process its own error file.
    p.errorFile = TempSettings::directory() + "/child-stderr-" + std::to_string(++serial);
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (pipeInput && ::pipe(in) != 0) return p;
    if (::pipe(out) != 0) return p;
    std::vector<std::string> argv = {WREN_COMMAND};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t child = ::fork();
    if (child == 0) {
        // The child must not keep in[1], or its own copy would stop it seeing end of input.
        if (pipeInput) {
            ::dup2(in[0], STDIN_FILENO);
            ::close(in[0]);
            ::close(in[1]);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const int err = ::open(p.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        // putenv keeps the pointer itself; the strings in env stay alive until execv replaces the
        // process.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    p.pid = child;
    // While the parent held out[1], readAll() would never reach end of file.
    if (pipeInput) {
        ::close(in[0]);
        p.input = in[1];
    }
    ::close(out[1]);
    p.output = out[0];
    return p;
}

std::string WrenProcess::readLines(int lines) {
    std::string text;
    int seen = 0;
    char c = 0;
    // One byte at a time, so nothing after the last wanted newline is taken from a later read.
    while (seen < lines && ::read(output, &c, 1) == 1) {
        text.push_back(c);
        seen += c == '\n';
    }
    return text;
}

std::string WrenProcess::readAll() {
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(output, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

void WrenProcess::closeInput() {
    if (input >= 0) ::close(input);
    input = -1;
}

int WrenProcess::wait(std::string* stderrText) {
    // A child reading standard input to its end exits only once this end is closed.
    closeInput();
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output >= 0) ::close(output);
    output = -1;
    if (stderrText) {
        std::ifstream in(errorFile);
        std::ostringstream s;
        s << in.rdbuf();
        *stderrText = s.str();
    }
    // For example, death by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WrenProcess::waitInSyscall(long number, const char* kernelWait) const {
    // Waiting for another process to get somewhere; no clock of the library's is involved.
    const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
    const std::string wchanFile = "/proc/" + std::to_string(pid) + "/wchan";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (kernelWait != nullptr) {
            std::ifstream wchan(wchanFile);
            std::string function;
            if (wchan >> function && function == kernelWait) return true;
        }
        std::ifstream in(file);
        std::string token;
        if (!(in >> token)) return false;
        // "running" means the child is not blocked, so poll again; otherwise the first field is a
        // decimal call number.
        if (token != "running") {
            char* end = nullptr;
            const long current = std::strtol(token.c_str(), &end, 10);
            if (end == token.c_str() || *end != '\0') return false;
            if (current == number) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
