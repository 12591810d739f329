// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// `wren uinput --capture FILE`: a capture through the bridge at its own
// timestamps. The library is a process-wide singleton, so each run that is
// compared with another happens in a child process of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CaptureWriter.h"

namespace {

// The exit code of run() in a forked child.
int inChild(const std::function<int()>& run) {
    // The child inherits a copy of whatever stdio still holds, so unflushed text would come out
    // twice, once from each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int code = run();
        // _exit skips the stdio flush and the exit handlers inherited from the test process, so
        // output buffered by run() has to be flushed by hand first.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which no expected code equals. Only the exit code comes
    // back this way: variables that run() changes, and gtest failures recorded in the child, stay
    // in the child's memory, so callers pass anything else through files.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The capture is taken by value, so one scenario can be written several times with different
// settings. The list replaces the header's settings as a whole; an empty one leaves the capture
// with none.
std::string writeCapture(const std::string& name, wren::sim::Capture capture,
                         const std::vector<wren::sim::CaptureSetting>& settings) {
    capture.header.settings = settings;
    std::ostringstream text;
    wren::sim::CaptureWriter::write(text, capture);
    const std::string file = bridge_test::tempPath(name);
    bridge_test::writeFile(file, text.str());
    return file;
}

int uinput(const std::vector<std::string>& args) {
    return inChild([&] { return bridge_test::runWren(args); });
}

// Called in the parent, so a parse failure counts against the running test. The check does not
// stop the helper: follow() still gets whatever frames were parsed.
bridge_test::StreamState streamOf(const std::string& file) {
    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    EXPECT_TRUE(bridge_test::parseEvemu(bridge_test::readFile(file), &frames, &error)) << error;
    return bridge_test::follow(frames);
}

}  // namespace

// A scenario written to a capture and played back gives exactly the stream
// the scenario gives: same frames, same clock, same events at the same times.
TEST(UinputCapture, FastPlaybackGivesTheScenariosOwnStream) {
    for (const char* name : {"tap", "two-held"}) {
        SCOPED_TRACE(name);
        const std::string capture =
            writeCapture(std::string(name) + ".capture", bridge_test::scenarioFrames(name), {});
        const std::string direct = bridge_test::tempPath("direct.txt");
        const std::string played = bridge_test::tempPath("played.txt");
        ASSERT_EQ(uinput({"uinput", "--simulate", name, "--dry-run", "-o", direct}), 0);
        ASSERT_EQ(uinput({"uinput", "--capture", capture, "--fast", "--dry-run", "-o", played}), 0);
        const std::string expected = bridge_test::readFile(direct);
        // Two streams without a single touch would also be equal, so the reference must show one
        // before the comparison means anything.
        ASSERT_NE(expected.find("BTN_TOUCH"), std::string::npos);
        EXPECT_EQ(bridge_test::readFile(played), expected);
    }
}

// The settings a capture stores are the ones the bridge runs with, unless
// --config or --set say otherwise.
TEST(UinputCapture, RunsWithTheCapturesSettingsUnlessOverridden) {
    const wren::sim::Capture tap = bridge_test::scenarioFrames("tap");
    // With this threshold no tap is reported. The same file played with normal.ini gives three
    // contacts, so the zero comes from the stored setting and not from the frames.
    const std::string deaf = writeCapture("deaf.capture", tap, {{"Threshold", "127"}});
    // The stored area hides the taps in the same way; here one --set of areaLeft brings them back
    // while areaMode keeps its stored value.
    const std::string boxed =
        writeCapture("boxed.capture", tap, {{"areaMode", "0"}, {"areaLeft", "0.9"}});
    const std::string normal = bridge_test::tempPath("normal.ini");
    bridge_test::writeFile(normal, "Threshold=10\n");
    const std::string out = bridge_test::tempPath("events.txt");
    // Three contacts are the three strokes of tap, zero means the stored settings were in force.
    // Each capture appears once alone and once with an override.
    const struct {
        std::vector<std::string> args;
        std::size_t contacts;
    } cases[] = {
        {{"--capture", deaf}, 0},
        {{"--capture", deaf, "--config", normal}, 3},
        {{"--capture", boxed}, 0},
        {{"--capture", boxed, "--set", "areaLeft=0"}, 3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"uinput", "--fast", "--dry-run", "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.back());
        ASSERT_EQ(uinput(args), 0);
        EXPECT_EQ(streamOf(out).contacts.size(), c.contacts);
    }
    EXPECT_EQ(bridge_test::readFile(normal), "Threshold=10\n") << "read, never written";
}

// Code 1 is for a capture that cannot be read or used, code 2 for options that contradict each
// other or the capture.
TEST(UinputCapture, CapturesItCannotPlayAreErrors) {
    const std::string good = writeCapture("good.capture", bridge_test::scenarioFrames("tap"), {});
    const std::string broken = bridge_test::tempPath("broken.capture");
    bridge_test::writeFile(broken, "wren-capture 1\nframe-size 64\nsplit 20 24\ndata\nF 1 00\n");
    // Well formed apart from its setting name, so the failure comes from applying the settings and
    // not from parsing.
    const std::string unknown =
        writeCapture("unknown.capture", bridge_test::scenarioFrames("tap"), {{"flux", "1"}});
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"--capture", bridge_test::tempPath("none.capture")}, 1, "No such file or directory"},
        {{"--capture", broken}, 1, "line 5: frame has 1 bytes, the header says frame-bytes 64"},
        {{"--capture", unknown}, 1, "the capture sets flux"},
        {{"--capture", good, "--input", "-"}, 2, "--capture"},
        {{"--capture", good, "--frame-size", "30"}, 2, "does not match the capture's 64 bytes"},
        {{"--input", "/dev/null", "--frame-size", "64", "--fast"},
         2,
         "--fast only applies to --capture"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"uinput", "--dry-run", "-o",
                                         bridge_test::tempPath("x.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.says);
        // The message travels through a file because result.err exists only in the child.
        const std::string err = bridge_test::tempPath("err.txt");
        const int code = inChild([&] {
            const auto result = bridge_test::runWrenCaptured(args);
            bridge_test::writeFile(err, result.err);
            return result.code;
        });
        // The file is reused by all cases, so a child that died early would leave the previous
        // case's message in it; the code check catches that.
        EXPECT_EQ(code, c.code);
        EXPECT_NE(bridge_test::readFile(err).find(c.says), std::string::npos)
            << bridge_test::readFile(err);
    }
}
