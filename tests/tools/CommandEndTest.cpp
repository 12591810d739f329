// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// How the wren commands end when the world around them does: the reader of
// their output goes away, the disk fills, a signal comes while they wait.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CaptureReader.h"
#include "RunWren.h"
#include "TempSettings.h"
#include "WrenProcess.h"

namespace {

std::string path(const std::string& name) {
    return wren_test::scratch(name);
}

using wren_test::slurp;
using wren_test::spit;

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs shell text with $W standing for the wren binary; its exit status.
int shell(const std::string& script) {
    const std::string command = "W=" + quoted(WREN_COMMAND) + "; " + script;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string frames(int count, int size) {
    std::string bytes;
    for (int f = 0; f < count; ++f)
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(f * 7 + i));
    return bytes;
}

bool readsWhole(const std::string& text, wren::sim::Capture* capture, std::string* why) {
    std::istringstream in(text);
    wren::sim::CaptureError error;
    if (wren::sim::CaptureReader::readAll(in, capture, &error)) return true;
    *why = error.message();
    return false;
}

}  // namespace

// Each command writes far more than a pipe holds, so the reader is gone
// long before the command is done.
TEST(CommandEnd, AClosedOutputIsANormalEnd) {
    ASSERT_EQ(shell("$W simulate demo -o " + path("demo.capture")), 0);
    spit(path("frames.bin"), frames(3000, 64));
    const char* commands[] = {
        "simulate demo",
        "replay CAPTURE --format jsonl",
        "record --input FRAMES --frame-size 64",
    };
    for (std::string args : commands) {
        SCOPED_TRACE(args);
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"CAPTURE", path("demo.capture")},
              {"FRAMES", path("frames.bin")}}) {
            const std::size_t at = args.find(from);
            if (at != std::string::npos) args.replace(at, from.size(), to);
        }
        const std::string rc = path("rc");
        const std::string err = path("err");
        ASSERT_EQ(shell("($W " + args + " 2> " + err + "; echo $? > " + rc +
                        ") | head -c 100 > /dev/null"),
                  0);
        EXPECT_EQ(slurp(rc), "0\n");
        // record warns that a file is read faster than real time; nothing else.
        const std::string text = slurp(err);
        EXPECT_TRUE(text.empty() || text.find("faster than real time") != std::string::npos)
            << text;
        EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(CommandEnd, RecordOnAFullDiskStopsAtOnce) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available here";
    // An endless input: only the write error can end the recording.
    const std::string err = path("err");
    const int code =
        shell("timeout 30 $W record --input - --frame-size 64 -o /dev/full < /dev/zero 2> " + err);
    EXPECT_EQ(code, 1);
    EXPECT_NE(slurp(err).find("wren record: cannot write /dev/full: No space left on device"),
              std::string::npos)
        << slurp(err);
}

TEST(CommandEnd, RecordCutShortByAWriteErrorKeepsWholeFrames) {
    // A file size limit fails a write part way through a frame line, as a
    // full disk does; what stays must read back whole.
    spit(path("frames.bin"), frames(200, 64));
    const std::string capture = path("cut.capture");
    const std::string err = path("err");
    const int code =
        shell("sh -c \"trap '' XFSZ; ulimit -f 8; exec \\$0 record --input " + path("frames.bin") +
              " --frame-size 64 -o " + capture + "\" $W 2> " + err);
    EXPECT_EQ(code, 1);
    EXPECT_NE(slurp(err).find("File too large"), std::string::npos) << slurp(err);
    const std::string text = slurp(capture);
    wren::sim::Capture parsed;
    std::string why;
    ASSERT_TRUE(readsWhole(text, &parsed, &why)) << why;
    EXPECT_GT(parsed.frames.size(), 0u);
    EXPECT_LT(parsed.frames.size(), 200u);
    EXPECT_EQ(text.back(), '\n');
    const std::string all = frames(200, 64);
    for (std::size_t f = 0; f < parsed.frames.size(); ++f)
        ASSERT_EQ(std::string(parsed.frames[f].bytes.begin(), parsed.frames[f].bytes.end()),
                  all.substr(f * 64, 64));
}

TEST(CommandEnd, RecordWritesAnAwkwardInputPathIntoAReadableCapture) {
    spit(path("frames.bin"), frames(3, 64));
    const std::string awkward = path(" odd\\name\nwith\ttabs ");
    std::filesystem::create_symlink(path("frames.bin"), awkward);
    const std::string capture = path("awkward.capture");
    std::string args = "record --input " + quoted(awkward) + " --frame-size 64 -o " + capture;
    ASSERT_EQ(shell("$W " + args), 0);
    wren::sim::Capture parsed;
    std::string why;
    ASSERT_TRUE(readsWhole(slurp(capture), &parsed, &why)) << why;
    EXPECT_EQ(parsed.header.source.substr(0, 7), "record ");
    EXPECT_NE(parsed.header.source.find(awkward), std::string::npos) << parsed.header.source;
    EXPECT_EQ(parsed.frames.size(), 3u);
}

// A signal while replay waits for more of its input: the records so far
// are whole lines, the private settings directory is gone, and the exit
// says the run was cut short.
TEST(CommandEnd, ReplayStoppedBySignalFinishesItsRecordsAndCleansUp) {
    ASSERT_EQ(shell("$W simulate tap -o " + path("tap.capture")), 0);
    const std::string capture = slurp(path("tap.capture"));
    std::size_t cut = capture.find("\ndata\n") + 6;
    for (int i = 0; i < 5 * 2; ++i) cut = capture.find('\n', cut) + 1;  // five frames and truths
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string tmp = path("tmp-" + std::to_string(signal));
        std::filesystem::create_directory(tmp);
        WrenProcess wren = WrenProcess::start({"replay", "-"}, {"TMPDIR=" + tmp}, true);
        ASSERT_GT(wren.pid, 0);
        ASSERT_EQ(::write(wren.input, capture.data(), cut), static_cast<ssize_t>(cut));
        std::string out = wren.readLines(6);  // the csv header and five records
        ASSERT_EQ(out.size() > 0 && out.back() == '\n', true) << out;
        ::kill(wren.pid, signal);
        out += wren.readAll();
        std::string err;
        EXPECT_EQ(wren.wait(&err), 1);
        EXPECT_EQ(err, "wren replay: interrupted after 5 frames; the records written are whole\n");
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
        EXPECT_EQ(out.back(), '\n');
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the scratch directory is left behind";
    }
}

// Started before the device's writer, a command waits in open(); a stop
// request there ends a recording or a bridge as usual, and a replay with a
// message. Nothing is left behind.
TEST(CommandEnd, StoppedWhileWaitingForAWriter) {
    const bool bridge = shell("$W --help | grep -q uinput") == 0;
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
        bool needsBridge;
    } cases[] = {
        {{"record", "--input", "FIFO", "-o", path("none.capture")}, 0, "", false},
        {{"replay", "FIFO"}, 1, "wren replay: interrupted after 0 frames", false},
        {{"watch", "--input", "FIFO"}, 0, "", false},
        {{"detect", "--input", "FIFO"},
         1,
         "wren detect: interrupted before the frame length was found",
         false},
        {{"uinput", "--input", "FIFO", "--frame-size", "64", "--dry-run"}, 0, "", true},
        {{"calibrate", "--input", "FIFO", "--frame-size", "64"},
         1,
         "wren calibrate: interrupted; settings left unchanged",
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        if (c.needsBridge && !bridge) continue;
        SCOPED_TRACE(c.args[0]);
        const std::string fifo = path("frames-" + std::to_string(++n) + ".fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a == "FIFO") a = fifo;
        const std::string tmp = path("tmp-fifo-" + std::to_string(n));
        std::filesystem::create_directory(tmp);
        WrenProcess wren = WrenProcess::start(
            args, {"TMPDIR=" + tmp, "WREN_CONFIG=" + path("deployed.ini")}, false);
        ASSERT_GT(wren.pid, 0);
        // The kernel's FIFO open sleeps in wait_for_partner until a writer comes.
        if (!wren.waitInSyscall(SYS_openat, "wait_for_partner")) {
            ::kill(wren.pid, SIGKILL);
            wren.wait(nullptr);
            GTEST_SKIP() << "/proc does not show where the child waits";
        }
        ::kill(wren.pid, SIGTERM);
        std::string err;
        EXPECT_EQ(wren.wait(&err), c.code) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a temporary directory is left behind";
        EXPECT_FALSE(std::filesystem::exists(path("deployed.ini"))) << "a settings file appeared";
    }
}

// Outputs that cannot be written are failures that say so, whichever
// command writes them.
TEST(CommandEnd, AnOutputThatCannotBeWrittenIsAnErrorWithAMessage) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available here";
    ASSERT_EQ(shell("$W simulate tap -o " + path("tap.capture")), 0);
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"demo", "wren demo: cannot write standard output"},
        {"simulate tap", "wren simulate: cannot write standard output: No space left on device"},
        {"simulate tap -o /dev/full", "wren simulate: cannot write /dev/full: No space left"},
        {"replay " + path("tap.capture"), "wren replay: cannot write standard output: No space"},
        {"replay " + path("tap.capture") + " --summary",
         "wren replay: cannot write standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string err = path("err");
        EXPECT_EQ(shell("$W " + c.args + " > /dev/full 2> " + err), 1);
        EXPECT_NE(slurp(err).find(c.says), std::string::npos) << slurp(err);
    }
}

// The commands that fan a job out over processes stop them, remove their
// scratch directory and say the run was cut short. The signal comes once
// the scratch directory exists, long before the job could be done.
TEST(CommandEnd, BatteriesStoppedBySignalLeaveNothingBehind) {
    ASSERT_EQ(shell("$W simulate demo -o " + path("demo.capture")), 0);
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"quality", "-j", "1"}, "wren quality: interrupted; no table written\n"},
        {{"sweep", path("demo.capture"), "--vary", "Threshold=5:120:1", "-j", "1"},
         "wren sweep: interrupted; no table written\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string tmp = path("tmp-battery-" + std::to_string(++n));
        std::filesystem::create_directory(tmp);
        WrenProcess wren = WrenProcess::start(c.args, {"TMPDIR=" + tmp}, false);
        ASSERT_GT(wren.pid, 0);
        // Waiting for the child to get going; no clock of the library's is involved.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::filesystem::is_empty(tmp) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(wren.pid, SIGTERM);
        std::string err;
        EXPECT_EQ(wren.wait(&err), 1) << err;
        EXPECT_EQ(err, c.says);
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a scratch directory is left behind";
    }
}
