// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TempSettings.h"

// Runs the built wren command as a user does, for the tools' tests, and the
// files it reads and writes in the test's scratch directory.
namespace wren_test {

struct RunResult {
    int exit = -1;
    std::string out;
    std::string err;
};

inline std::string scratch(const std::string& name) {
    return TempSettings::directory() + "/" + name;
}

inline std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// "wren <args>" through the shell; args is shell text (scratch paths have no
// blanks). input, when not empty, is a file fed to standard input; prefix is
// shell text put before the command, such as "VAR=value timeout 30".
inline RunResult runWren(const std::string& args, const std::string& input = "",
                         const std::string& prefix = "") {
    const std::string out = scratch("run-stdout.txt");
    const std::string err = scratch("run-stderr.txt");
    std::string command = prefix + (prefix.empty() ? "" : " ") + "'" + WREN_COMMAND + "' " + args +
                          " > '" + out + "' 2> '" + err + "'";
    if (!input.empty()) command += " < '" + input + "'";
    const int status = std::system(command.c_str());
    RunResult r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

}  // namespace wren_test
