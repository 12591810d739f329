// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Subcommand.h"

namespace CLI {
class App;
}

// Registers `wren uinput` and `wren calibrate` with the wren command.
void registerBridgeCommands(CLI::App& app, wren::tools::SubcommandList& commands);
