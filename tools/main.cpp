// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The wren command: simulate, replay, record and demo, plus the device bridge
// when it is built in. Without a subcommand it runs the demo.
#include <CLI/CLI.hpp>

#include <csignal>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <string>

#include "CommandSupport.h"
#include "Commands.h"
#include "Subcommand.h"

#if defined(WREN_HAVE_BRIDGE)
#include "bridge/BridgeCommands.h"
#endif

namespace {

int runCommand(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    // A closed output shows up as a write error (EPIPE) that each command
    // treats as the end of its job, instead of killing it mid-record.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string sub = argc > 1 && argv[1][0] != '-' ? std::string(" ") + argv[1] : "";
    try {
        return runCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "wren" << sub << ": out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "wren" << sub << ": " << e.what() << "\n";
    } catch (...) {
        std::cerr << "wren" << sub << ": unexpected failure\n";
    }
    return 1;
}

namespace {

int runCommand(int argc, char** argv) {
    CLI::App app{
        "wren: touch-frame signal processing without hardware: simulate, record and replay "
        "captures.\n"
        "Without a subcommand, runs the demo scenario and prints its summary."};
    app.set_version_flag("--version", "wren " WREN_VERSION_STRING);
    app.require_subcommand(0, 1);
    wren::tools::SubcommandList commands;
    std::function<int()> demo;
    wren::tools::registerDemoCommands(app, commands, &demo);
    wren::tools::registerSimulateCommands(app, commands);
    wren::tools::registerReplayCommands(app, commands);
    wren::tools::registerRecordCommands(app, commands);
    wren::tools::registerDetectCommands(app, commands);
    wren::tools::registerConfigCommands(app, commands);
    wren::tools::registerQualityCommands(app, commands);
    wren::tools::registerSweepCommands(app, commands);
    wren::tools::registerInspectCommands(app, commands);
    wren::tools::registerWatchCommands(app, commands);
#if defined(WREN_HAVE_BRIDGE)
    registerBridgeCommands(app, commands);
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string sub;
        for (const wren::tools::Subcommand& command : commands)
            if (argc > 1 && command.command->get_name() == argv[1])
                sub = command.command->get_name();
        std::cerr << "wren" << (sub.empty() ? "" : " " + sub) << ": " << e.what() << "\n"
                  << "Run with --help for more information.\n";
        return 2;
    }
    for (const wren::tools::Subcommand& command : commands) {
        if (command.command->parsed()) return command.run();
    }
    return demo();
}

}  // namespace
