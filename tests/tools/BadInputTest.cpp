// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Every subcommand over inputs a user gets wrong: each ends with the
// documented exit code (1 runtime failure, 2 usage or settings error), says
// on stderr what is wrong, writes nothing to stdout, never hangs, and
// creates no settings file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RunWren.h"
#include "TempSettings.h"

namespace {

// Runs a table of faulty command lines against the wren program and checks the exit code, the
// message, standard output and the files left behind. The test builds its fixtures in a
// subdirectory of the scratch directory, then turns each row's placeholder words into fixture
// paths and hands the result to run. Rows that need the bridge are skipped when the program's help
// does not mention uinput. The rows share one set of fixtures, so a command that changed them
// could upset the rows after it.
std::string path(const std::string& name) {
    return wren_test::scratch(name);
}

using wren_test::slurp;
using wren_test::spit;

using Outcome = wren_test::RunResult;

// Runs "wren <args>" with every settings lookup pointed into the test's
// directory; standard input is empty unless the case names a file.
Outcome run(const std::string& args, const std::string& input = "/dev/null") {
    // WREN_CONFIG names a file that the test never creates, so its later existence shows that a
    // command wrote it. A command that hangs is ended after 30 seconds; timeout then exits with
    // 124, which matches neither of the expected codes.
    return wren_test::runWren(args, input, "WREN_CONFIG='" + path("deployed.ini") + "' timeout 30");
}

// Asks the program itself, so the same table serves builds with and without the bridge.
bool bridgeBuiltIn() {
    return run("--help").out.find("uinput") != std::string::npos;
}

// One command line and what it must lead to. Rows are initialised in field order and may leave out
// the trailing flags, which are then false, so a new field belongs at the end with a default.
struct BadInput {
    const char* args;  // DIR, FIFO, BIG, CAP, JUNK, NEW stand for the fixtures below
    // Compared exactly, so a row tells a usage or settings error from a runtime failure.
    int exit;
    const char* says;  // a part of the message
    // Set on the uinput and calibrate rows, which run only when bridgeBuiltIn finds the bridge.
    bool bridge = false;
    bool prompts = false;  // calibrate has told the person what to touch before the input ended
};

// Placeholders are replaced wherever their letters occur in args, so a new row must not contain
// one of those words by accident. The expected messages are not substituted. Paths with "missing"
// in them must stay absent, as the rows count on the lookup failing.
const BadInput kCases[] = {
    {"frobnicate", 2, "wren: "},
    {"demo --scenario nope", 2, "--scenario"},
    {"demo --screen-mm 0x0", 2, "--screen-mm takes WIDTHxHEIGHT"},
    {"simulate tap --frame-size 5", 2, "--frame-size"},
    {"simulate tap -o DIR/", 1, "cannot create"},
    {"replay", 2, "capture is required"},
    {"replay DIR", 1, "is a directory"},
    {"replay DIR/missing.capture", 1, "No such file or directory"},
    {"replay JUNK", 1, "not a wren capture"},
    {"replay CAP --config DIR", 2, "is a directory"},
    {"replay CAP --config DIR/missing/wren.ini", 2, "does not exist"},
    {"replay CAP --config DIR/missing.ini", 2, "does not exist"},
    {"replay CAP --config /dev/zero", 2, "is not a regular file"},
    {"replay CAP --config FIFO", 2, "is not a regular file"},
    {"replay CAP --config BIG", 2, "larger than 8192 bytes"},
    {"replay CAP --format xml", 2, "--format"},
    {"replay CAP --plot DIR/missing/p.svg", 1, "cannot write plot"},
    {"record --frame-size 64", 2, "--input is required"},
    {"record --input DIR --frame-size 64", 1, "is a directory"},
    {"record --input DIR/missing --frame-size 64", 1, "No such file or directory"},
    {"record --input - --frame-size 64 -o DIR/missing/x", 1, "cannot create"},
    {"record --input - --frame-size 20 --split0 12 --split1 12", 2, "--split0 + --split1"},
    {"config show --config DIR", 2, "is a directory"},
    {"config show --config /dev/zero", 2, "is not a regular file"},
    {"config show --config FIFO", 2, "is not a regular file"},
    {"config show --config BIG", 2, "larger than 8192 bytes"},
    {"config show --config NEW", 1, "cannot read"},
    {"config set --config FIFO Threshold=5", 2, "is not a regular file"},
    {"config set --config NEW Threshold=500", 2, "out of range"},
    {"config set --config NEW Nope=1", 2, "unknown key"},
    {"sweep CAP --vary Threshold=5:10:5 --config /dev/zero", 2, "is not a regular file"},
    {"sweep CAP --vary Threshold=5:10:5 --config FIFO", 2, "is not a regular file"},
    {"sweep CAP --vary Threshold=5:10:5 --config DIR", 2, "--config"},
    {"sweep CAP --vary nope=1:2:1", 2, "unknown setting"},
    {"sweep DIR --vary Threshold=5:10:5", 2, "directory"},
    {"inspect CAP -o out.html --config /dev/zero", 2, "is not a regular file"},
    {"inspect CAP -o out.html --config BIG", 2, "larger than 8192 bytes"},
    {"inspect CAP -o DIR/missing/out.html", 1, "cannot write"},
    {"inspect JUNK -o out.html", 1, "not a wren capture"},
    {"detect", 2, "--input is required"},
    {"detect --input DIR", 1, "is a directory"},
    {"detect --input DIR/missing", 1, "No such file or directory"},
    {"detect --input /dev/null", 1, "the input ended after 0 bytes"},
    {"quality --screen-mm 0x0", 2, "--screen-mm takes WIDTHxHEIGHT"},
    {"quality --set nope=1", 2, "unknown setting"},
    {"watch", 2, "give exactly one of --input, --capture and --simulate"},
    {"watch --simulate tap --config /dev/zero", 2, "is not a regular file"},
    {"watch --simulate tap --config DIR", 2, "is a directory"},
    {"watch --input /dev/null --config FIFO", 2, "is not a regular file"},
    {"watch --input DIR", 1, "is a directory"},
    {"watch --capture JUNK", 1, "not a wren capture"},
    {"uinput --capture DIR --dry-run", 1, "is a directory", true},
    {"uinput --capture JUNK --dry-run", 1, "not a wren capture", true},
    {"uinput --capture CAP --fast --dry-run --config /dev/zero", 2, "is not a regular file", true},
    {"uinput --capture CAP --input /dev/null --dry-run", 2, "--capture", true},
    {"uinput --input /dev/null --frame-size 64 --config DIR --dry-run", 2, "is a directory", true},
    {"uinput --input /dev/null --frame-size 64 --config DIR/missing/x.ini --dry-run", 2,
     "the directory", true},
    {"uinput --input /dev/null --frame-size 64 --config /dev/zero --dry-run", 2,
     "is not a regular file", true},
    {"uinput --input /dev/null --frame-size 64 --config FIFO --dry-run", 2, "is not a regular file",
     true},
    {"uinput --input /dev/null --frame-size 64 --config BIG --dry-run", 2, "larger than", true},
    {"uinput --input /dev/null --frame-size 40 --dry-run", 2, "does not match the settings", true},
    {"uinput --input /dev/null --frame-size 40 --config NEW --dry-run", 2,
     "does not match the settings", true},
    {"uinput --input DIR/missing --frame-size 64 --config NEW --dry-run", 1,
     "No such file or directory", true},
    {"uinput --input /dev/null --dry-run", 2, "--frame-size is required", true},
    {"uinput --simulate nope --dry-run", 2, "unknown scenario", true},
    {"calibrate", 2, "give exactly one of --input PATH and --simulate", true},
    {"calibrate --input /dev/null --frame-size 64 --config NEW", 1,
     "input ended before the calibration finished", true, true},
    {"calibrate --input /dev/null --frame-size 64", 1, "input ended before the calibration", true,
     true},
    {"calibrate --simulate --config DIR", 2, "is a directory", true},
    {"calibrate --simulate --config /dev/zero", 2, "is not a regular file", true},
};

// Works through the placeholders one after another on its own copy of the arguments. With dir
// /tmp/f, "replay CAP --config DIR" becomes "replay /tmp/f/tap.capture --config /tmp/f".
std::string substituted(std::string args, const std::string& dir) {
    const std::pair<const char*, std::string> names[] = {
        {"DIR", dir},
        {"FIFO", dir + "/settings.fifo"},
        {"BIG", dir + "/big.ini"},
        {"CAP", dir + "/tap.capture"},
        {"JUNK", dir + "/junk.capture"},
        {"NEW", dir + "/new.ini"},
    };
    for (const auto& [name, value] : names) {
        for (std::size_t at = args.find(name); at != std::string::npos; at = args.find(name, at)) {
            args.replace(at, std::strlen(name), value);
            // Searching on from behind the inserted path keeps a path that itself contains the
            // placeholder from being expanded again without end.
            at += value.size();
        }
    }
    return args;
}

}  // namespace

// The setup uses ASSERT where the rows would mean nothing without the fixture, while the checks on
// each row use EXPECT, so one failing command does not hide the others.
TEST(BadInput, EverySubcommandFailsClearlyAndLeavesNoSettingsFile) {
    const std::string dir = path("fixtures");
    std::filesystem::create_directory(dir);
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A command that opened it that way without first checking the file type would hang until the
    // timeout.
    ASSERT_EQ(::mkfifo((dir + "/settings.fifo").c_str(), 0600), 0);
    // 10000 bytes is over the 8192-byte limit that the expected messages name.
    spit(dir + "/big.ini", std::string(10000, '#'));
    spit(dir + "/junk.capture", "this is not a capture\n");
    // A real capture, so that the rows using CAP fail because of their other arguments and not
    // because of the capture.
    ASSERT_EQ(run("simulate tap -o " + dir + "/tap.capture").exit, 0);
    const bool bridge = bridgeBuiltIn();
    for (const BadInput& c : kCases) {
        if (c.bridge && !bridge) continue;
        const std::string args = substituted(c.args, dir);
        // Adds the substituted command line to each failure reported in this round of the loop.
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // rfind with position 0 can match only at the start, so this requires the message to begin
        // with "wren".
        EXPECT_EQ(r.err.rfind("wren", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A calibration that has already prompted has written to standard output, so only the
        // other rows must leave it empty.
        if (!c.prompts) {
            EXPECT_EQ(r.out, "");
        }
        // Checked after every row, so the trace names the command that created a file.
        EXPECT_FALSE(std::filesystem::exists(path("deployed.ini"))) << "created the deployed file";
        // Later rows depend on this as well: "config show --config NEW" expects a file that cannot
        // be read.
        EXPECT_FALSE(std::filesystem::exists(dir + "/new.ini")) << "created the named file";
        EXPECT_FALSE(std::filesystem::exists(dir + "/missing.ini"));
    }
    // The fixtures are as they were.
    EXPECT_EQ(slurp(dir + "/big.ini"), std::string(10000, '#'));
}
