// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren watch: its screen from a tap record, and the command itself under
// tmux (keys sent with send-keys, the screen read with capture-pane).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "CaptureReader.h"
#include "RunWren.h"
#include "WatchView.h"

using wren_test::runWren;
using wren_test::scratch;
using wren_test::slurp;

namespace {

bool screenHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(WatchView, DrawsBarsThresholdPeaksAndTouches) {
    auto tap = std::make_unique<DspTapFrame>();
    wren::tools::WatchStatus status;
    status.source = "test";
    // Before any frame: nothing to draw, and nothing breaks.
    auto empty = wren::tools::renderWatch(*tap, status, 100);
    EXPECT_TRUE(screenHas(empty, "Line A: 0 samples"));

    DspTapLine& a = tap->lines[0];
    a.pixels = a.rawCount = a.filteredCount = 10;
    for (int i = 0; i < 10; ++i) a.raw[i] = 50;
    a.rise[6] = 30;
    a.raw[6] = 80;
    a.filtered[6] = 40.0f;
    a.thresholdHigh = 10.0f;
    a.peaks[0] = DspTapPeak{6, 0.667f, 40.0f, 1};
    a.peaks[1] = DspTapPeak{2, 0.222f, 3.0f, 0};
    tap->touchCount = 1;
    tap->state[0] = 2;
    tap->x[0] = 1.0f;
    tap->y[0] = 0.0f;
    const auto screen = wren::tools::renderWatch(*tap, status, 100);
    // The label column is four characters wide: sample i is column 4 + i.
    bool peakRow = false;
    for (const std::string& line : screen)
        if (line.size() > 10 && line.compare(0, 4, "    ") == 0 && line[4 + 6] == '^' &&
            line[4 + 2] == 'o')
            peakRow = true;
    EXPECT_TRUE(peakRow);
    EXPECT_TRUE(screenHas(screen, "threshold 10.0 (-)"));
    // The threshold row, broken where the peak's bar rises through it.
    EXPECT_TRUE(screenHas(screen, "|------#---"));
    // The pressed touch at the top right corner of the map.
    bool corner = false;
    for (const std::string& line : screen) corner = corner || line.find("1|") == line.size() - 2;
    EXPECT_TRUE(corner);
    for (const std::string& line : wren::tools::renderWatch(*tap, status, 40))
        EXPECT_LE(line.size(), 40u);
}

// A tmux server of the test's own, on a socket in its scratch directory.
class WatchInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tmux > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "SKIPPED: tmux is not installed, so wren watch is not tested in a "
                            "terminal";
        socket = scratch("tmux.sock");
    }
    void TearDown() override {
        if (!socket.empty()) tmux("kill-server");
    }
    int tmux(const std::string& args) {
        return std::system(("tmux -S '" + socket + "' " + args + " > /dev/null 2>&1").c_str());
    }
    std::string screen() {
        const std::string out = scratch("pane.txt");
        std::system(
            ("tmux -S '" + socket + "' capture-pane -p -t watch > '" + out + "' 2> /dev/null")
                .c_str());
        return slurp(out);
    }
    // Reads the screen until it shows text; the watch runs in real time, so
    // this waits for the process, bounded.
    bool waitFor(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool waitForExit() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            if (tmux("has-session -t watch") != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string socket;
};

TEST_F(WatchInTmux, KeysChangeTheSettingsLiveAndSaveThem) {
    const std::string settings = scratch("watch.ini");
    ASSERT_EQ(runWren("config set --config " + settings + " Threshold=10").exit, 0);
    const std::string command =
        std::string("'") + WREN_COMMAND + "' watch --simulate drag --config '" + settings + "'";
    ASSERT_EQ(tmux("new-session -d -s watch -x 110 -y 50 \"" + command + "\""), 0);
    ASSERT_TRUE(waitFor("Line A: 40 samples")) << screen();
    EXPECT_TRUE(waitFor("Threshold 10  Sensitivity 10  Split0 20  Split1 24")) << screen();
    EXPECT_TRUE(waitFor("frames/s")) << screen();

    tmux("send-keys -t watch T T s a");
    ASSERT_TRUE(waitFor("Threshold 12  Sensitivity 9  Split0 19  Split1 24")) << screen();
    // The sensing stage takes the new Threshold at its next slow poll.
    EXPECT_TRUE(waitFor("threshold 12.0 (-)")) << screen();
    // Line A is MaxSize - Split1 samples whatever Split0 is.
    EXPECT_TRUE(waitFor("Line A: 40 samples")) << screen();

    tmux("send-keys -t watch w");
    ASSERT_TRUE(waitFor("saved to " + settings)) << screen();
    const std::string saved = slurp(settings);
    EXPECT_NE(saved.find("Threshold=12\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Sensitivity=9\n"), std::string::npos);
    EXPECT_NE(saved.find("Split0=19\n"), std::string::npos);
    EXPECT_NE(saved.find("MaxSize=64\n"), std::string::npos);

    tmux("send-keys -t watch q");
    EXPECT_TRUE(waitForExit()) << screen();
}

TEST_F(WatchInTmux, RefusesToSaveWithoutASettingsFile) {
    const std::string command = std::string("'") + WREN_COMMAND + "' watch --simulate tap";
    ASSERT_EQ(tmux("new-session -d -s watch -x 110 -y 50 \"" + command + "\""), 0);
    ASSERT_TRUE(waitFor("Line B: 24 samples")) << screen();
    tmux("send-keys -t watch w");
    EXPECT_TRUE(waitFor("nothing saved: give --config FILE")) << screen();
    tmux("send-keys -t watch q");
    EXPECT_TRUE(waitForExit());
}

TEST_F(WatchInTmux, ShowsALiveInputUntilItEnds) {
    // The raw bytes of a simulated drag, as a device would send them.
    const std::string capture = scratch("drag.cap");
    ASSERT_EQ(runWren("simulate drag -o " + capture).exit, 0);
    wren::sim::Capture frames;
    wren::sim::CaptureError error;
    std::ifstream in(capture, std::ios::binary);
    ASSERT_TRUE(wren::sim::CaptureReader::readAll(in, &frames, &error)) << error.message();
    const std::string raw = scratch("frames.bin");
    {
        std::ofstream out(raw, std::ios::binary);
        for (const auto& frame : frames.frames)
            out.write(reinterpret_cast<const char*>(frame.bytes.data()),
                      static_cast<std::streamsize>(frame.bytes.size()));
    }
    const std::string settings = scratch("live.ini");
    ASSERT_EQ(runWren("config set --config " + settings + " Threshold=10").exit, 0);
    const std::string command = std::string("'") + WREN_COMMAND + "' watch --input '" + raw +
                                "' --config '" + settings + "'";
    ASSERT_EQ(tmux("new-session -d -s watch -x 110 -y 50 \"" + command + "\""), 0);
    ASSERT_TRUE(waitFor("input ended")) << screen();
    EXPECT_TRUE(waitFor("frames 800 ")) << screen();
    EXPECT_TRUE(waitFor("wren watch: input " + raw)) << screen();
    tmux("send-keys -t watch q");
    EXPECT_TRUE(waitForExit());
}

TEST(WatchCommand, RefusesAmbiguousOrUnknownSources) {
    EXPECT_EQ(runWren("watch").exit, 2);
    EXPECT_EQ(runWren("watch --simulate drag --input /dev/null").exit, 2);
    const auto unknown = runWren("watch --simulate nosuch < /dev/null");
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_NE(unknown.err.find("unknown scenario \"nosuch\""), std::string::npos) << unknown.err;
}

}  // namespace
