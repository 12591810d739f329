// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The built wren binary, run as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureReader.h"
#include "RunWren.h"
#include "TempSettings.h"

namespace {

using Result = wren_test::RunResult;

// Gives the place where these tests keep a file of that name. The tests build their file names
// here and then pass them to wren on its command line.
std::string path(const std::string& name) {
    return wren_test::scratch(name);
}

using wren_test::slurp;
using wren_test::spit;

using wren_test::runWren;

// Returns the capture's path, not its text. The file is named after the scenario alone, so a
// second call for the same scenario with other options writes to the same name. The exit is
// checked with EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failure the path still comes back and the caller goes on with it.
std::string simulated(const std::string& scenario, const std::string& extra = "") {
    const std::string file = path(scenario + ".capture");
    const Result r = runWren("simulate " + scenario + " " + extra + " -o " + file);
    EXPECT_EQ(r.exit, 0) << r.err;
    return file;
}

// Byte i of frame f is f * 31 + i, cut to eight bits, so neighbouring frames differ: frame 0
// starts at 0, frame 1 at 31, frame 2 at 62. A frame that is lost, swapped or shifted therefore
// shows when the bytes are compared.
std::string frameBytes(int frames, int size, int extra = 0) {
    std::string bytes;
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(f * 31 + i));
    // An extra smaller than size leaves an unfinished frame at the end, as a device that stops
    // mid-frame would.
    bytes.append(static_cast<std::size_t>(extra), '\x7f');
    return bytes;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int lineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

TEST(CommandLine, NoArgumentsRunsTheDemoAndPrintsItsSummary) {
    const Result r = runWren("");
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    for (const char* text : {"wren demo:", "position error mean", "contact to press",
                             "identity swaps", "ghost frames", "mm (223 x 126)", "0 missed"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    // The bare command and the named one must agree byte for byte, so the summary can hold nothing
    // that changes from run to run, such as a time taken.
    EXPECT_EQ(runWren("demo").out, r.out);
}

TEST(CommandLine, HelpOnEverySubcommand) {
    // The trailing spaces separate the name from --help; the empty entry asks for the help of wren
    // itself.
    for (const char* sub : {"", "demo ", "simulate ", "replay ", "record "}) {
        const Result r = runWren(std::string(sub) + "--help");
        EXPECT_EQ(r.exit, 0) << sub;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << sub << r.out;
        EXPECT_EQ(r.err, "") << sub;
    }
    EXPECT_NE(runWren("simulate --help").out.find("crossing"),
              std::string::npos);  // lists the scenarios
}

// Exit 2 means the command line is wrong, while 1 is kept for failures met while running. The
// replay rows name a capture x that this test does not create, so the options have to be judged
// before the capture is opened. The split rows fail on their sums: 12 + 12 is more than a frame of
// 20.
TEST(CommandLine, UsageErrorsExitWithTwo) {
    const struct {
        const char* args;
        const char* prefix;
    } cases[] = {
        {"frobnicate", "wren: "},
        {"simulate", "wren simulate: "},  // scenario missing
        {"simulate nonsense", "wren simulate: unknown scenario"},
        {"simulate tap --rate 0", "wren simulate: "},
        {"simulate tap --layout sideways", "wren simulate: unknown layout"},
        {"simulate tap --split0 40 --split1 30", "wren simulate: split0 and split1"},
        {"replay", "wren replay: "},
        {"replay x --format xml", "wren replay: "},
        {"replay x --config /nonexistent/wren.ini", "wren replay: "},
        {"replay x --screen-mm 223", "wren replay: --screen-mm"},
        {"record --frame-size 64", "wren record: "},  // --input missing
        {"record --input - --frame-size 5", "wren record: "},
        {"record --input - --frame-size 20 --split0 12 --split1 12",
         "wren record: --split0 + --split1"},
    };
    // Serves as standard input for each case, so a record --input - that wrongly got past its
    // argument check would meet the end of input at once instead of waiting for bytes.
    spit(path("empty"), "");
    for (const auto& c : cases) {
        const Result r = runWren(c.args, path("empty"));
        EXPECT_EQ(r.exit, 2) << c.args << "\n" << r.err;
        // rfind with position 0 can only match at the very start, so this tests that the message
        // begins with the prefix. The same idiom is used in the tests below.
        EXPECT_EQ(r.err.rfind(c.prefix, 0), 0u) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST(CommandLine, ReplayOfAMissingFile) {
    // The arguments are in order and only the file is absent, so this exits with 1 and not with
    // the 2 of a usage error.
    const Result r = runWren("replay /nonexistent/capture.txt --summary");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err,
              "wren replay: cannot open /nonexistent/capture.txt: No such file or directory\n");
    EXPECT_EQ(r.out, "");
}

TEST(CommandLine, ReplayOfAMalformedLineNamesTheLine) {
    std::string text = slurp(simulated("tap"));
    // Line 20 is a frame line: cut its hex short by one digit.
    std::istringstream in(text);
    std::string out, line;
    // Counts from 1, as the line number in the expected message does.
    for (int n = 1; std::getline(in, line); ++n) {
        if (n == 20) {
            ASSERT_EQ(line.rfind("F ", 0), 0u);
            // Two hex digits make a byte, so taking one character off the end leaves an odd number
            // of them.
            line.pop_back();
        }
        out += line + "\n";
    }
    spit(path("broken.capture"), out);
    const Result r = runWren("replay " + path("broken.capture") + " -o " + path("records.csv"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "wren replay: " + path("broken.capture") +
                         ": line 20: odd number of hex digits in frame\n");
}

TEST(CommandLine, SimulateAndReplayGiveTheSameBytesEveryTime) {
    const std::string first = slurp(simulated("demo", "--seed 3"));
    const std::string capture = path("again.capture");
    // Writes under another name than the first run, so equal bytes also mean that the capture does
    // not mention its own output file.
    ASSERT_EQ(runWren("simulate demo --seed 3 -o " + capture).exit, 0);
    EXPECT_EQ(slurp(capture), first);

    const Result a = runWren("replay " + capture);
    // The dash makes replay read standard input, which the second argument supplies from the same
    // capture. Both ways in must give the same records.
    const Result b = runWren("replay -", capture);
    EXPECT_EQ(a.exit, 0);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, b.out);
    wren::sim::Capture parsed;
    std::istringstream in(first);
    ASSERT_TRUE(wren::sim::CaptureReader::readAll(in, &parsed, nullptr));
    // Each frame gives one record whether or not anything touches, and the header line adds one
    // more.
    EXPECT_EQ(lineCount(a.out), static_cast<int>(parsed.frames.size()) + 1);  // csv header
    EXPECT_EQ(a.out.rfind("frame,timestamp_us,x1,y1,state1,x2,y2,state2,touch_count\n", 0), 0u);

    const Result s1 = runWren("replay " + capture + " --summary --screen-mm 223x126");
    const Result s2 = runWren("replay " + capture + " --summary --screen-mm 223x126");
    EXPECT_EQ(s1.exit, 0);
    EXPECT_EQ(s1.out, s2.out);
    // The seed is not on replay's command line, so the summary can only have it from the capture.
    EXPECT_NE(s1.out.find("seed=3"), std::string::npos);
}

TEST(CommandLine, ReplayAsJsonLinesAndSummaryAsJson) {
    const std::string capture = simulated("two-held");
    const Result r = runWren("replay " + capture + " --format jsonl");
    ASSERT_EQ(r.exit, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    int n = 0;
    int bothDown = 0;
    while (std::getline(in, line)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        // Frames are numbered from 0 without gaps. JSON lines have no header, so n ends as the
        // number of frames.
        EXPECT_EQ(j["frame"], n);
        bothDown += j["touch_count"] == 2;
        ++n;
    }
    EXPECT_EQ(n, 850);
    EXPECT_GT(bothDown, 250);
    const Result s = runWren("replay " + capture + " --summary --summary-format json");
    ASSERT_EQ(s.exit, 0) << s.err;
    const nlohmann::json j = nlohmann::json::parse(s.out);
    // No mode was asked for here, so the 2 comes with the capture; the run below shows that
    // --sense-mode 1 overrides it.
    EXPECT_EQ(j["sense_mode"], 2);
    EXPECT_EQ(j["touches"], 2);
    EXPECT_EQ(j["identity_swaps"], 0);
    const Result single =
        runWren("replay " + capture + " --sense-mode 1 --summary --summary-format json");
    ASSERT_EQ(single.exit, 0) << single.err;
    EXPECT_EQ(nlohmann::json::parse(single.out)["sense_mode"], 1);
}

TEST(CommandLine, ReplayWritesRecordsAndPlotWhereAsked) {
    const std::string capture = simulated("hold");
    // With -o the records go to the file, which leaves standard output to the summary.
    const Result r = runWren("replay " + capture + " --summary --plot " + path("hold.svg") +
                             " -o " + path("hold.csv"));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("held error mean"), std::string::npos);
    EXPECT_EQ(slurp(path("hold.svg")).rfind("<svg", 0), 0u);
    // 800 frames and the csv header.
    EXPECT_EQ(lineCount(slurp(path("hold.csv"))), 801);
    const Result plotOnly = runWren("replay " + capture + " --plot " + path("only.svg"));
    EXPECT_EQ(plotOnly.exit, 0);
    EXPECT_EQ(plotOnly.out, "");  // neither records nor a summary were asked for
    const Result badPlot = runWren("replay " + capture + " --plot /nonexistent/dir/x.svg");
    EXPECT_EQ(badPlot.exit, 1);
    EXPECT_EQ(badPlot.err, "wren replay: cannot write plot /nonexistent/dir/x.svg\n");
}

TEST(CommandLine, ReplayReadsAConfigFileButNeverWritesIt) {
    const std::string capture = simulated("calibration");
    const std::string config = path("mine.ini");
    const std::string text = "Sensitivity=10\nThreshold=10\n";
    spit(config, text);
    const Result r = runWren("replay " + capture + " --config " + config + " --summary");
    ASSERT_EQ(r.exit, 0) << r.err;
    // The calibration has to finish for the next check to mean anything: a run that never got to
    // saving would leave the file unchanged as well.
    EXPECT_NE(r.out.find("calibration             done"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(config), text);  // the run's stopCalibrate saved to a private copy
}

TEST(CommandLine, SummaryNeedsGroundTruth) {
    spit(path("frames.bin"), frameBytes(3, 64));
    ASSERT_EQ(runWren("record --input " + path("frames.bin") + " --frame-size 64 -o " +
                      path("rec.capture"))
                  .exit,
              0);
    // A recording holds the device's frames but not where the fingers really were, which simulate
    // knows and writes down. Only the summary needs that, so the same capture still replays to
    // records.
    const Result r = runWren("replay " + path("rec.capture") + " --summary");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "wren replay: the capture has no ground truth to summarise against\n");
    EXPECT_EQ(lineCount(runWren("replay " + path("rec.capture")).out),
              4);  // records work without truth
}

TEST(CommandLine, RecordKeepsTheFramesBeforeAShortRead) {
    // 3 * 64 + 10 = 202 bytes: three whole frames and the start of a fourth, which must be
    // reported but not stored.
    const std::string frames = frameBytes(3, 64, 10);
    spit(path("short.bin"), frames);
    const std::string capture = path("short.capture");
    const Result r =
        runWren("record --input " + path("short.bin") + " --frame-size 64 -o " + capture);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("wren record: input ended mid-frame after 3 frames of 64 bytes", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("the 3 complete frames are kept"), std::string::npos) << r.err;
    wren::sim::Capture parsed;
    std::istringstream in(slurp(capture));
    wren::sim::CaptureError error;
    ASSERT_TRUE(wren::sim::CaptureReader::readAll(in, &parsed, &error)) << error.message();
    ASSERT_EQ(parsed.frames.size(), 3u);
    EXPECT_EQ(parsed.header.frameSize, 64);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(std::string(parsed.frames[f].bytes.begin(), parsed.frames[f].bytes.end()),
                  frames.substr(f * 64, 64));
    // Equal times are allowed, since a file is read at full speed and its frames may arrive within
    // the same microsecond.
    EXPECT_LE(parsed.frames[0].timestampUs, parsed.frames[2].timestampUs);
}

// Five frames are offered and two taken. Reaching the count is a normal end, so the 60 bytes left
// over cause neither an error nor a message.
TEST(CommandLine, RecordFromStandardInputStopsAfterCount) {
    spit(path("five.bin"), frameBytes(5, 20));
    const Result r =
        runWren("record --input - --frame-size 20 --split0 6 --split1 8 --rate 50 --count 2",
                path("five.bin"));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    wren::sim::Capture parsed;
    std::istringstream in(r.out);
    ASSERT_TRUE(wren::sim::CaptureReader::readAll(in, &parsed, nullptr));
    EXPECT_EQ(parsed.frames.size(), 2u);
    EXPECT_EQ(parsed.header.split0, 6);
    EXPECT_EQ(parsed.header.split1, 8);
    EXPECT_EQ(parsed.header.rateHz, 50.0);
}

TEST(CommandLine, RecordOfAMissingDevice) {
    const Result r = runWren("record --input /nonexistent/dev --frame-size 64");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("wren record: ", 0), 0u);
    EXPECT_NE(r.err.find("/nonexistent/dev"), std::string::npos) << r.err;
}

// The subcommands of this build that take --set and --profile.
std::vector<std::string> settingCommands() {
    std::vector<std::string> subs = {"demo", "simulate", "replay", "record"};
    const std::string help = runWren("--help").out;
    // The bridge commands are not in every build, so the general help decides whether they are
    // tested. The name is searched for anywhere in that text, so any mention of it there counts as
    // having the command.
    for (const char* bridge : {"uinput", "calibrate"})
        if (help.find(bridge) != std::string::npos) subs.push_back(bridge);
    return subs;
}

TEST(CommandLine, EveryCommandTakesSetAndProfileAndRejectsBadOnes) {
    // A bad setting is a usage error on every command, found before any
    // input is opened, so the arguments around it need not be complete.
    const struct {
        const char* option;
        const char* message;
    } faults[] = {
        {"--set nonsense=1", "unknown setting \"nonsense\""},
        {"--set smoothTime=slow", "setting smoothTime: \"slow\" is not a number"},
        {"--set areaMode=7", "setting areaMode=7 is out of range"},
        {"--profile fastest", "unknown profile \"fastest\""},
    };
    // Arguments that go before the faulty option, by command. A command added to settingCommands
    // needs an entry here too, because at() throws on a missing key. The device given to record
    // does not exist: opening it before checking the settings would end in 1, not in the 2
    // expected below.
    const std::map<std::string, std::string> rest = {
        {"demo", ""},
        {"simulate", "tap -o " + path("never.capture")},
        {"replay", path("never.capture")},
        {"record", "--input /nonexistent/dev --frame-size 64"},
        {"uinput", "--simulate tap --dry-run"},
        {"calibrate", "--simulate"},
    };
    for (const std::string& sub : settingCommands()) {
        const Result help = runWren(sub + " --help");
        EXPECT_NE(help.out.find("--set"), std::string::npos) << sub;
        EXPECT_NE(help.out.find("--profile"), std::string::npos) << sub;
        EXPECT_NE(help.out.find("smoothRadius (0 to 1 sensor units, default 0.02)"),
                  std::string::npos)
            << sub << help.out;
        for (const auto& f : faults) {
            const Result r = runWren(sub + " " + rest.at(sub) + " " + f.option);
            EXPECT_EQ(r.exit, 2) << sub << " " << f.option << "\n" << r.err;
            EXPECT_EQ(r.err.rfind("wren " + sub + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(f.message), std::string::npos) << sub << "\n" << r.err;
        }
    }
}

TEST(CommandLine, SetReachesTheLibraryOnReplayAndDemo) {
    // An active area left of the held finger (x = 0.4) drops every report;
    // the defaults report it. The setting comes after the positional capture
    // and before it, so --set never swallows the capture's name.
    const std::string capture = simulated("hold");
    const Result plain = runWren("replay " + capture + " --summary");
    const Result boxed = runWren("replay --set areaRight=0.3 " + capture + " --summary");
    // A named setting must still take effect when a profile is given along with it.
    const Result profiled =
        runWren("replay " + capture + " --summary --profile quality --set areaRight=0.3");
    ASSERT_EQ(plain.exit, 0) << plain.err;
    ASSERT_EQ(boxed.exit, 0) << boxed.err;
    ASSERT_EQ(profiled.exit, 0) << profiled.err;
    // The summary gives the number of touches and then how many went unreported: the one held
    // finger is found here and missed in both boxed runs.
    EXPECT_NE(plain.out.find("1, 0 missed"), std::string::npos) << plain.out;
    EXPECT_NE(boxed.out.find("1, 1 missed"), std::string::npos) << boxed.out;
    EXPECT_NE(profiled.out.find("1, 1 missed"), std::string::npos) << profiled.out;

    // senseMode set by name wins over the capture's.
    const Result dual = runWren("demo --scenario hold --set senseMode=2");
    ASSERT_EQ(dual.exit, 0) << dual.err;
    EXPECT_NE(dual.out.find("sense mode 2"), std::string::npos) << dual.out;

    const std::vector<std::string> subs = settingCommands();
    // A build without the bridge ends the test here as passed, with the checks above already made.
    if (std::find(subs.begin(), subs.end(), "uinput") == subs.end()) return;
    const Result events = runWren("uinput --simulate tap --dry-run");
    const Result none = runWren("uinput --simulate tap --dry-run --set areaRight=0.1");
    ASSERT_EQ(events.exit, 0) << events.err;
    ASSERT_EQ(none.exit, 0) << none.err;
    // Shows that the tap does produce tracking events by default; without this, their absence in
    // the boxed run would prove nothing.
    EXPECT_NE(events.out.find("EV_ABS / ABS_MT_TRACKING_ID"), std::string::npos);
    EXPECT_EQ(none.out.find("EV_ABS / ABS_MT_TRACKING_ID"), std::string::npos) << none.out;
}

TEST(CommandLine, SimulateNotesTheSettingsInTheCapture) {
    const Result r = runWren("simulate tap --set smoothTime=0.1 --set areaMode=1");
    ASSERT_EQ(r.exit, 0) << r.err;
    wren::sim::Capture parsed;
    std::istringstream in(r.out);
    ASSERT_TRUE(wren::sim::CaptureReader::readAll(in, &parsed, nullptr));
    // The capture is on standard output, as no -o was given. Its source line must list both
    // settings after a single "set", in the order they were typed.
    EXPECT_NE(parsed.header.source.find(" set smoothTime=0.1 areaMode=1"), std::string::npos)
        << parsed.header.source;
}

TEST(CommandLine, SimulateAndDemoTakeTheSensorEffects) {
    const Result r = runWren(
        "simulate hold --clip --glitch 5:A:16:0x80 --ambient-step 5:-150:B --dead A:3 "
        "--stuck B:2=255 --burst 5:0.1:8 --crosstalk 0.05 --jitter-us 100 --drop-rate 0.01 "
        "--pulse-width 4 --pulse-shape flat");
    ASSERT_EQ(r.exit, 0) << r.err;
    // The source text spells values its own way: the glitch given as 0x80 comes back as 128. The
    // space after "ambient-step=5:-150:B" makes sure that the item ends there. Effects not listed,
    // such as the jitter and the drop rate, only have to be accepted.
    for (const char* text : {"shape=flat", "digitise=clip", "dead=A:3", "stuck=B:2=255",
                             "glitch=5:A:16:128", "ambient-step=5:-150:B ", "burst=5:0.1:8"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    // The rows fail in two ways: a glitch without its fourth field cannot be read at all, while
    // A:40 reads well but names a sample beyond the end of line A.
    const struct {
        const char* args;
        const char* message;
    } faults[] = {
        {"simulate hold --glitch 5:A:16", "wren simulate: glitch \"5:A:16\" is not"},
        {"simulate hold --dead A:40", "wren simulate: sample 40 is not on line A"},
        {"demo --ambient-step soon:5", "wren demo: ambient step \"soon:5\" is not"},
        {"demo --burst 1:2", "wren demo: burst \"1:2\" is not"},
    };
    for (const auto& f : faults) {
        const Result bad = runWren(f.args);
        EXPECT_EQ(bad.exit, 2) << f.args;
        EXPECT_EQ(bad.err.rfind(f.message, 0), 0u) << bad.err;
    }
}
