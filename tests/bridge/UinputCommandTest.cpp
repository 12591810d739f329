// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// `wren uinput` on live inputs (frames from a file, the library on a clock
// that moves like a 100 Hz device) and every way its options or inputs can
// be wrong: each gives a clear message and the documented exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "FakeClock.h"

using bridge_test::runWrenCaptured;

namespace {

// The frames of the hold scenario up to the middle of the hold (the finger
// is down from 4.5 s to 7.5 s; 100 frames per second).
constexpr std::size_t kFramesIntoHold = 600;

std::string settingsFile(const std::string& text) {
    const std::string path = bridge_test::tempPath("settings.ini");
    bridge_test::writeFile(path, text);
    return path;
}

bridge_test::StreamState streamOf(const std::string& path) {
    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    EXPECT_TRUE(bridge_test::parseEvemu(bridge_test::readFile(path), &frames, &error)) << error;
    return bridge_test::follow(frames);
}

}  // namespace

TEST(UinputCommand, InputEndingWhileTouchedReleasesTheContact) {
    const std::string frames = bridge_test::tempPath("frames.bin");
    bridge_test::writeFile(
        frames, bridge_test::rawBytes(bridge_test::scenarioFrames("hold"), kFramesIntoHold));
    const std::string out = bridge_test::tempPath("events.txt");
    FakeClock clock(FakeClock::kDefaultStartUs, 10000);  // one frame every 10 ms

    const auto result = runWrenCaptured({"uinput", "--input", frames, "--frame-size", "64",
                                         "--config", settingsFile(""), "--dry-run", "-o", out});
    EXPECT_EQ(result.code, 0) << result.err;
    // The file is read at full speed (the test drives the clock instead), and
    // the bridge says so; nothing else on success.
    const std::string warning = "wren uinput: warning: the input delivers frames faster";
    EXPECT_EQ(result.err.substr(0, warning.size()), warning);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

    const auto stream = streamOf(out);
    for (const auto& fault : stream.faults) ADD_FAILURE() << fault;
    ASSERT_EQ(stream.contacts.size(), 1u);
    EXPECT_GE(stream.contacts[0].upUs, 0) << "released at the end of the input";
    EXPECT_FALSE(stream.touch);
}

TEST(UinputCommand, ShortReadIsAnErrorAfterReleasingTheContact) {
    const std::string frames = bridge_test::tempPath("frames.bin");
    bridge_test::writeFile(
        frames, bridge_test::rawBytes(bridge_test::scenarioFrames("hold"), kFramesIntoHold) +
                    std::string(10, '\x28'));
    const std::string out = bridge_test::tempPath("events.txt");
    FakeClock clock(FakeClock::kDefaultStartUs, 10000);  // one frame every 10 ms

    const auto result = runWrenCaptured({"uinput", "--input", frames, "--frame-size", "64",
                                         "--config", settingsFile(""), "--dry-run", "-o", out});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("wren uinput: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("ended after 10 of 64 bytes"), std::string::npos) << result.err;

    const auto stream = streamOf(out);
    ASSERT_EQ(stream.contacts.size(), 1u);
    EXPECT_GE(stream.contacts[0].upUs, 0);
    EXPECT_FALSE(stream.touch);
}

namespace {

struct FrameSizeCase {
    const char* label;
    const char* settings;
    const char* frameSize;
    int code;
    const char* messagePart;
};

void PrintTo(const FrameSizeCase& c, std::ostream* os) {
    *os << c.label;
}

// One case per process: the library reads its settings file once.
class UinputFrameSize : public testing::TestWithParam<FrameSizeCase> {};

}  // namespace

TEST_P(UinputFrameSize, MustMatchTheSettings) {
    const FrameSizeCase& c = GetParam();
    const auto result = runWrenCaptured({"uinput", "--input", "/dev/null", "--frame-size",
                                         c.frameSize, "--config", settingsFile(c.settings),
                                         "--dry-run", "-o", bridge_test::tempPath("events.txt")});
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
}

// For MaxSize=56 the library takes its readings from a 64-byte frame, for
// MaxSize=20 from a 30-byte one; a frame of only MaxSize bytes would leave
// some readings stale.
INSTANTIATE_TEST_SUITE_P(
    Settings, UinputFrameSize,
    testing::Values(FrameSizeCase{"defaults_64", "", "64", 0, ""},
                    FrameSizeCase{"defaults_40", "", "40", 2,
                                  "frame size 40 does not match the settings"},
                    FrameSizeCase{"max56_64", "MaxSize=56\n", "64", 0, ""},
                    FrameSizeCase{"max56_56", "MaxSize=56\n", "56", 2, "takes frames of 64 bytes"},
                    FrameSizeCase{"max20_30", "MaxSize=20\nSplit0=8\nSplit1=6\n", "30", 0, ""},
                    FrameSizeCase{"max20_20", "MaxSize=20\nSplit0=8\nSplit1=6\n", "20", 2,
                                  "pass --frame-size 30"},
                    FrameSizeCase{"split_too_long", "Split0=60\n", "64", 2,
                                  "do not describe a frame the library can split"},
                    // No frame size fits; the hint must not suggest one.
                    FrameSizeCase{"max_size_zero", "MaxSize=0\n", "64", 2,
                                  "MaxSize=0, which is no frame size the library takes (9..256)"},
                    FrameSizeCase{"max_size_300", "MaxSize=300\n", "300", 2, "set MaxSize there"}));

TEST(UinputCommand, UsageErrorsGiveTwo) {
    const std::string config = settingsFile("");
    const std::vector<std::vector<std::string>> cases = {
        {"uinput", "--dry-run"},
        {"uinput", "--input", "-", "--simulate", "tap", "--dry-run"},
        {"uinput", "--input", "/dev/null", "--config", config, "--dry-run"},
        {"uinput", "--simulate", "tap", "-o", bridge_test::tempPath("x.txt")},
        {"uinput", "--simulate", "no-such-scenario", "--dry-run"},
        {"uinput", "--simulate", "tap", "--sense-mode", "3", "--dry-run"},
        {"uinput", "--simulate", "tap", "--frame-size", "0", "--dry-run"},
        {"uinput", "--simulate", "tap", "--dry-run", "--record-events",
         bridge_test::tempPath("r.txt")},
        {"uinput", "--simulate", "tap", "--dry-run", "--format", "yaml"},
        {"uinput", "--simulate", "tap", "--dry-run", "--screen-mm", "0x100"},
        {"uinput", "--simulate", "tap", "--dry-run", "--screen-mm", "476"},
        {"uinput", "--simulate", "tap", "--dry-run", "--screen-mm", "476x"},
        {"uinput", "--simulate", "tap", "--dry-run", "--screen-mm", "476x268mm"},
        {"uinput", "--simulate", "tap", "--dry-run", "--screen-mm", "40000x100"},
        {"uinput", "--simulate", "tap", "--dry-run", "--screen-mm", "nanxnan"},
        {"uinput", "--simulate", "tap", "--dry-run", "--name", "two\nlines"},
        {"uinput", "--simulate", "tap", "--dry-run", "--name", ""},
        {"uinput", "--simulate", "tap", "--dry-run", "--name", std::string(80, 'n')},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const auto result = runWrenCaptured(args);
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_NE(result.err, "") << "a usage error says what is wrong";
        EXPECT_EQ(result.out, "") << "and writes no event stream";
    }
}

TEST(UinputCommand, UnknownScenarioListsTheKnownOnes) {
    const auto result = runWrenCaptured({"uinput", "--simulate", "tapp", "--dry-run"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("unknown scenario 'tapp'"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("tap, hold"), std::string::npos) << result.err;
}

TEST(UinputCommand, InputsThatCannotBeReadAreRuntimeErrors) {
    struct Case {
        std::string input;
        const char* messagePart;
    };
    const Case cases[] = {
        {bridge_test::tempPath("no-such-device"), "No such file or directory"},
        {bridge_test::tempPath(""), "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = runWrenCaptured({"uinput", "--input", c.input, "--frame-size", "64",
                                             "--config", settingsFile(""), "--dry-run"});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("wren uinput: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
    }
}

TEST(UinputCommand, UnwritableOutputIsARuntimeError) {
    const auto result = runWrenCaptured({"uinput", "--simulate", "tap", "--dry-run", "-o",
                                         bridge_test::tempPath("no/such/dir/out.txt")});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
}

TEST(UinputCommand, DryRunGoesToStandardOutputByDefault) {
    const auto result = runWrenCaptured({"uinput", "--simulate", "tap", "--dry-run"});
    EXPECT_EQ(result.code, 0) << result.err;
    std::vector<bridge_test::EvemuFrame> frames;
    std::string error;
    ASSERT_TRUE(bridge_test::parseEvemu(result.out, &frames, &error)) << error;
    EXPECT_EQ(bridge_test::follow(frames).contacts.size(), 3u);
}

namespace {

// The frames of two-held as a live input: the second finger lands 0.3 s
// after the first and both stay for 3.2 s.
bridge_test::StreamState liveTwoHeld(const std::vector<std::string>& extra) {
    const std::string frames = bridge_test::tempPath("frames.bin");
    bridge_test::writeFile(frames, bridge_test::rawBytes(bridge_test::scenarioFrames("two-held")));
    const std::string out = bridge_test::tempPath("events.txt");
    FakeClock clock(FakeClock::kDefaultStartUs, 10000);  // one frame every 10 ms
    std::vector<std::string> args = {"uinput", "--input",  frames,           "--frame-size",
                                     "64",     "--config", settingsFile(""), "--dry-run",
                                     "-o",     out};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto result = runWrenCaptured(args);
    EXPECT_EQ(result.code, 0) << result.err;
    return streamOf(out);
}

}  // namespace

TEST(UinputCommand, LiveInputRunsTheDualTouchPathByDefault) {
    const auto stream = liveTwoHeld({});
    for (const auto& fault : stream.faults) ADD_FAILURE() << fault;
    EXPECT_EQ(stream.contacts.size(), 2u);
    EXPECT_EQ(stream.maxConcurrent, 2);
}

TEST(UinputCommand, SenseModeOneGivesOnePointerForTwoFingers) {
    // Kept for single-touch frames; with two fingers the single pointer
    // breaks into many short contacts (the figure is in the docs).
    const auto stream = liveTwoHeld({"--sense-mode", "1"});
    EXPECT_EQ(stream.maxConcurrent, 1);
    EXPECT_GT(stream.contacts.size(), 10u);
}
