// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BridgeTestSupport.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "BridgeCommands.h"
#include "ScenarioLibrary.h"
#include "Simulator.h"
#include "TempSettings.h"
#include "TimeUtil.h"

namespace bridge_test {

// Lets tests drive the bridge's subcommands in their own process and check the touch stream that
// comes out. Input is made by simulating a scenario, flattening its frames to raw bytes and
// writing them to a file in the temporary directory. A command then runs with its output captured,
// and evemu text is checked in two steps: it is split into frames, then those frames are replayed
// into contacts and a list of protocol faults. Running a command also sets an environment variable
// that stays set for the rest of the process.
int runWren(const std::vector<std::string>& args) {
    // A safety net: a command that falls back to the deployed settings
    // lookup must still not reach /etc from a test.
    ::setenv("WREN_CONFIG", tempPath("deployed-wrenconfig.ini").c_str(), 1);
    CLI::App app("wren");
    app.require_subcommand(1);
    wren::tools::SubcommandList commands;
    registerBridgeCommands(app, commands);
    // CLI11's vector overload of parse takes the arguments last first, so {"calibrate",
    // "--simulate"} goes in as {"--simulate", "calibrate"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "wren: %s\n", e.what());
        return 2;
    }
    // require_subcommand(1) lets exactly one subcommand through, so at most one entry matches.
    for (const auto& command : commands) {
        if (command.command->parsed()) {
            return command.run();
        }
    }
    return 2;
}

RunResult runWrenCaptured(const std::vector<std::string>& args) {
    RunResult result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result.code = runWren(args);
    // The capture redirects the file descriptors, so text still in the stdio buffers must be
    // flushed before they are restored.
    std::fflush(stdout);
    std::fflush(stderr);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
}

// Frames are appended to the vector as they complete, so after a failure it still holds those
// before the bad line. Start with an empty vector: the device description is skipped only while it
// is empty.
bool parseEvemu(const std::string& text, std::vector<EvemuFrame>* frames, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    EvemuFrame current;
    bool open = false;
    while (std::getline(in, line)) {
        // Counts skipped lines too, so the number in an error matches the text as an editor shows
        // it.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // The device's description (N:, I:, P:, B:, A:, ...) before the events.
        if (line.size() >= 2 && line[1] == ':' && line[0] != 'E' && frames->empty() && !open)
            continue;
        std::int64_t seconds = 0;
        std::int64_t micros = 0;
        unsigned type = 0;
        unsigned code = 0;
        int value = 0;
        int used = 0;
        // Type and code are hexadecimal, the value decimal. %n is not counted in the result, hence
        // 5; it gives the offset after the value, where the line must end or go on with a tab.
        if (std::sscanf(line.c_str(), "E: %" SCNd64 ".%6" SCNd64 " %4x %4x %d%n", &seconds, &micros,
                        &type, &code, &value, &used) != 5 ||
            (line.size() > static_cast<std::size_t>(used) && line[used] != '\t')) {
            *error = "line " + std::to_string(number) + ": not an event: " + line;
            return false;
        }
        // "12.000345" gives 12 * 1000000 + 345 = 12000345.
        const std::int64_t timeUs = seconds * 1000000 + micros;
        if (open && timeUs != current.timeUs) {
            *error = "line " + std::to_string(number) + ": time changes inside a frame";
            return false;
        }
        current.timeUs = timeUs;
        open = true;
        current.events.push_back(
            {static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(code), value});
        if (type == EV_SYN && code == SYN_REPORT) {
            frames->push_back(current);
            current = EvemuFrame{};
            open = false;
        }
    }
    if (open) {
        *error = "events after the last SYN_REPORT";
        return false;
    }
    return true;
}

// Contacts are judged once per frame, after its last event, so the order of events inside a frame
// does not cause key faults.
StreamState follow(const std::vector<EvemuFrame>& frames) {
    StreamState state;
    int slot = 0;
    int open[2] = {-1, -1};  // index into contacts per slot
    // Kept per slot across frames, because the stream may leave out an axis that did not change.
    int x[2] = {0, 0};
    int y[2] = {0, 0};
    for (const EvemuFrame& frame : frames) {
        for (const auto& e : frame.events) {
            if (e.type == EV_ABS && e.code == ABS_MT_SLOT) {
                if (e.value < 0 || e.value > 1) state.faults.push_back("slot out of range");
                // Keeps the index inside the two-element arrays after a fault: 2 becomes 0, 3
                // becomes 1.
                slot = e.value & 1;
            } else if (e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID) {
                if (e.value >= 0) {
                    if (open[slot] >= 0) state.faults.push_back("new tracking id on a slot in use");
                    Contact c;
                    c.slot = slot;
                    c.trackingId = e.value;
                    c.downUs = frame.timeUs;
                    state.contacts.push_back(c);
                    // An index stays valid when the vector grows, where a pointer would not. A
                    // contact replaced without a lift keeps upUs at -1.
                    open[slot] = static_cast<int>(state.contacts.size()) - 1;
                } else {
                    if (open[slot] < 0)
                        state.faults.push_back("lift of a slot not in use");
                    else
                        state.contacts[static_cast<std::size_t>(open[slot])].upUs = frame.timeUs;
                    open[slot] = -1;
                }
            } else if (e.type == EV_ABS && e.code == ABS_MT_POSITION_X) {
                x[slot] = e.value;
            } else if (e.type == EV_ABS && e.code == ABS_MT_POSITION_Y) {
                y[slot] = e.value;
            } else if (e.type == EV_KEY && e.code == BTN_TOUCH) {
                state.touch = e.value != 0;
            } else if (e.type == EV_KEY && e.code == BTN_TOOL_FINGER) {
                state.finger = e.value != 0;
            } else if (e.type == EV_KEY && e.code == BTN_TOOL_DOUBLETAP) {
                state.doubleTap = e.value != 0;
            }
        }
        int down = 0;
        for (int s = 0; s < 2; ++s) {
            if (open[s] >= 0) {
                ++down;
                state.contacts[static_cast<std::size_t>(open[s])].positions.push_back(
                    {frame.timeUs, x[s], y[s]});
            }
        }
        state.maxConcurrent = std::max(state.maxConcurrent, down);
        // One contact needs touch and finger set with doubleTap clear; two need touch and
        // doubleTap with finger clear; none needs all three clear.
        if (state.touch != (down > 0) || state.finger != (down == 1) ||
            state.doubleTap != (down == 2)) {
            state.faults.push_back("keys disagree with the contacts at " +
                                   std::to_string(frame.timeUs) + " us");
        }
    }
    return state;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string tempPath(const std::string& name) {
    return TempSettings::directory() + "/" + name;
}

wren::sim::Capture scenarioFrames(const std::string& name) {
    wren::sim::Scenario scenario;
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; an unknown
    // name fails the test but the simulator still runs.
    EXPECT_TRUE(wren::sim::ScenarioLibrary::find(name, &scenario)) << name;
    wren::sim::Simulator simulator(scenario, wren::sim::SimulatorOptions{});
    return simulator.run();
}

std::string rawBytes(const wren::sim::Capture& capture, std::size_t firstFrames) {
    std::string bytes;
    const std::size_t frameSize = static_cast<std::size_t>(capture.header.frameBytes);
    // Stops at whichever comes first, the capture's end or firstFrames. With 64-byte frames and
    // firstFrames 2, the result is 128 bytes; a longer frame is cut to the header's size, a
    // shorter one is not padded.
    for (std::size_t i = 0; i < capture.frames.size() && i < firstFrames; ++i) {
        const auto& frame = capture.frames[i].bytes;
        bytes.append(reinterpret_cast<const char*>(frame.data()),
                     std::min(frame.size(), frameSize));
    }
    return bytes;
}

}  // namespace bridge_test
