// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Subcommand.h"

namespace CLI {
class App;
}

namespace wren::tools {

// Each adds its subcommands to app and their run functions to commands.
void registerSimulateCommands(CLI::App& app, SubcommandList& commands);
void registerReplayCommands(CLI::App& app, SubcommandList& commands);
void registerRecordCommands(CLI::App& app, SubcommandList& commands);
void registerDetectCommands(CLI::App& app, SubcommandList& commands);
void registerQualityCommands(CLI::App& app, SubcommandList& commands);
void registerConfigCommands(CLI::App& app, SubcommandList& commands);
void registerSweepCommands(CLI::App& app, SubcommandList& commands);
void registerInspectCommands(CLI::App& app, SubcommandList& commands);
void registerWatchCommands(CLI::App& app, SubcommandList& commands);
// Also returns the demo's run function in *demo, which main runs when no
// subcommand is given.
void registerDemoCommands(CLI::App& app, SubcommandList& commands, std::function<int()>* demo);

}  // namespace wren::tools
