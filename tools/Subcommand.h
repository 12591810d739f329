// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <functional>
#include <vector>

namespace CLI {
class App;
}

namespace wren::tools {

// One subcommand of the wren command: its CLI11 parser, and what runs when it
// was chosen. run() returns the process exit code (0 success, 1 runtime
// failure, 2 usage error).
struct Subcommand {
    CLI::App* command = nullptr;
    std::function<int()> run;
};

using SubcommandList = std::vector<Subcommand>;

}  // namespace wren::tools
