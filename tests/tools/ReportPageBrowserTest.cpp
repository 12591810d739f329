// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren inspect in a real browser: Debian's chromium loads the page headless,
// its script unpacks the frame data, and what the page shows for chosen
// frames (its "values of this frame" panel, read from the DOM) must equal
// what the library's signal tap gives for the same frames. Screenshots go to
// $WREN_INSPECT_SCREENSHOTS when it is set, for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wren/DspSignalTap.h>
#include "CaptureReader.h"
#include "CaptureWriter.h"
#include "Chromium.h"
#include "ReplayRunner.h"
#include "RunWren.h"

using wren_test::findChromium;
using wren_test::runWren;
using wren_test::scratch;
using wren_test::slurp;

namespace {

std::string chromiumCommand(const std::string& chromium) {
    return wren_test::chromiumCommand(chromium, scratch("chromium-profile"));
}

// The page's DOM after its script ran, showing frame `frame`.
std::string dumpDom(const std::string& chromium, const std::string& page, int frame) {
    const std::string out = scratch("dom.html");
    const std::string command = chromiumCommand(chromium) + " --dump-dom 'file://" + page +
                                "#frame=" + std::to_string(frame) + "' > '" + out +
                                "' 2> /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return slurp(out);
}

void screenshot(const std::string& chromium, const std::string& page, int frame,
                const std::string& name) {
    const char* dir = std::getenv("WREN_INSPECT_SCREENSHOTS");
    const std::string png =
        (dir != nullptr && *dir != '\0' ? std::string(dir) : scratch("")) + "/" + name + ".png";
    const std::string command = chromiumCommand(chromium) +
                                " --window-size=1300,2500 --screenshot='" + png + "' 'file://" +
                                page + "#frame=" + std::to_string(frame) + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string bytes = slurp(png);
    ASSERT_GT(bytes.size(), 10000u) << png;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// The "values of this frame" panel as name -> numbers.
std::map<std::string, std::vector<double>> shownValues(const std::string& dom) {
    std::map<std::string, std::vector<double>> values;
    const std::size_t start = dom.find("<pre id=\"frame-dump\">");
    if (start == std::string::npos) return values;
    const std::size_t end = dom.find("</pre>", start);
    std::istringstream lines(dom.substr(start + 21, end - start - 21));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string name;
        cells >> name;
        double v = 0;
        while (cells >> v) values[name].push_back(v);
    }
    return values;
}

// The library's tap at the chosen frames of a replay of capture.
std::map<int, DspTapFrame> tapAt(const wren::sim::Capture& capture, const std::vector<int>& at) {
    wren::sim::ReplaySettings settings;
    settings.settingsPath = scratch("replay.ini");
    wren::sim::ReplayRunner runner;
    std::string error;
    EXPECT_TRUE(runner.start(capture.header, settings, &error)) << error;
    auto tap = std::make_unique<DspTapFrame>();
    DspSignalTap::attach(tap.get());
    std::map<int, DspTapFrame> taken;
    for (int f = 0; f < static_cast<int>(capture.frames.size()); ++f) {
        runner.step(capture.frames[static_cast<std::size_t>(f)]);
        for (int want : at)
            if (want == f) taken[f] = *tap;
    }
    DspSignalTap::attach(nullptr);
    return taken;
}

// Every value the page shows for one line equals the library's, to the
// decimals the page prints.
void expectLine(const std::map<std::string, std::vector<double>>& shown, const DspTapLine& line,
                const std::string& name) {
    const auto get = [&](const std::string& key) {
        const auto it = shown.find(name + "." + key);
        return it == shown.end() ? std::vector<double>{} : it->second;
    };
    const auto raw = get("raw");
    const auto baseline = get("baseline");
    const auto filtered = get("filtered");
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(line.rawCount)) << name;
    ASSERT_EQ(filtered.size(), static_cast<std::size_t>(line.pixels)) << name;
    for (int i = 0; i < line.rawCount; ++i) EXPECT_EQ(raw[i], line.raw[i]) << name << i;
    for (int i = 0; i < line.pixels; ++i) {
        // The page gives the baseline in reading units: the reading less its rise.
        EXPECT_EQ(baseline[i], line.raw[i] - line.rise[i]) << name << " baseline " << i;
        EXPECT_NEAR(filtered[i], line.filtered[i], 0.0005 + 1e-9) << name << " filtered " << i;
    }
    const auto threshold = get("threshold");
    ASSERT_EQ(threshold.size(), 2u);
    EXPECT_NEAR(threshold[0], line.thresholdHigh, 0.0005 + 1e-9);
    EXPECT_NEAR(threshold[1], line.thresholdLow, 0.0005 + 1e-9);
    for (int k = 0; k < 2; ++k) {
        const auto peak = get("peak" + std::to_string(k));
        ASSERT_EQ(peak.size(), 4u);
        EXPECT_EQ(peak[0], line.peaks[k].index) << name << " peak " << k;
        EXPECT_NEAR(peak[1], line.peaks[k].pos, 0.00005 + 1e-9);
        EXPECT_NEAR(peak[2], line.peaks[k].value, 0.0005 + 1e-9);
        EXPECT_EQ(peak[3], line.peaks[k].taken);
    }
}

void expectFrames(const std::string& chromium, const std::string& page,
                  const wren::sim::Capture& capture, const std::vector<int>& frames) {
    const auto taps = tapAt(capture, frames);
    for (int f : frames) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const std::string dom = dumpDom(chromium, page, f);
        ASSERT_NE(dom.find("data-ready=\"1\""), std::string::npos)
            << "the page's script did not finish";
        EXPECT_NE(dom.find("data-frame=\"" + std::to_string(f) + "\""), std::string::npos);
        const auto shown = shownValues(dom);
        const DspTapFrame& tap = taps.at(f);
        expectLine(shown, tap.lines[0], "A");
        expectLine(shown, tap.lines[1], "B");
        const auto output = shown.at("output");
        ASSERT_EQ(output.size(), 7u);
        EXPECT_EQ(output[0], tap.touchCount);
        EXPECT_NEAR(output[1], tap.x[0], 0.00005 + 1e-9);
        EXPECT_NEAR(output[2], tap.y[0], 0.00005 + 1e-9);
        EXPECT_EQ(output[3], tap.state[0]);
    }
}

wren::sim::Capture readCapture(const std::string& file) {
    wren::sim::Capture capture;
    wren::sim::CaptureError error;
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(wren::sim::CaptureReader::readAll(in, &capture, &error)) << error.message();
    return capture;
}

class InspectInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        chromium = findChromium();
        if (chromium.empty())
            GTEST_SKIP() << "SKIPPED: chromium is not installed (no chromium on PATH and no "
                            "WREN_CHROMIUM), so the inspection page is not tested in a browser";
    }
    std::string chromium;
};

TEST_F(InspectInBrowser, PageShowsTheLibrarysValuesForChosenFrames) {
    const std::string capture = scratch("two-held.cap");
    ASSERT_EQ(runWren("simulate two-held --noise 2 -o " + capture).exit, 0);
    const std::string page = scratch("two-held.html");
    const auto r = runWren("inspect " + capture + " -o " + page);
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string html = slurp(page);
    // Self-contained: nothing is fetched from anywhere.
    for (const char* outside : {"src=", "href=", "http:", "https:", "@import", "url("})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    const wren::sim::Capture loaded = readCapture(capture);
    const int last = static_cast<int>(loaded.frames.size()) - 1;
    // Before the baselines exist, with both fingers down, and the last frame.
    expectFrames(chromium, page, loaded, {5, last / 2, last});
    screenshot(chromium, page, last * 3 / 4, "inspect-two-held");
}

// Ten minutes at 100 Hz: the page carries every frame and shows a late one
// as exactly as an early one.
TEST_F(InspectInBrowser, TenMinuteCaptureKeepsEveryFrameReachable) {
    const std::string simulated = scratch("drag.cap");
    ASSERT_EQ(runWren("simulate drag --noise 2 -o " + simulated).exit, 0);
    const wren::sim::Capture one = readCapture(simulated);
    wren::sim::Capture capture;
    capture.header = one.header;
    const int frames = 10 * 60 * 100;
    const std::int64_t start = one.frames.front().timestampUs;
    for (int f = 0; f < frames; ++f) {
        wren::sim::CaptureFrame frame = one.frames[static_cast<std::size_t>(f) % one.frames.size()];
        frame.timestampUs = start + static_cast<std::int64_t>(f) * 10000;
        capture.frames.push_back(frame);
    }
    const std::string file = scratch("long.cap");
    {
        std::ofstream out(file, std::ios::binary);
        wren::sim::CaptureWriter::write(out, capture);
    }
    const std::string page = scratch("long.html");
    const auto r = runWren("inspect " + file + " -o " + page);
    ASSERT_EQ(r.exit, 0) << r.err;
    expectFrames(chromium, page, capture, {frames - 1, frames / 3});
    screenshot(chromium, page, frames - 250, "inspect-ten-minutes");
}

}  // namespace
