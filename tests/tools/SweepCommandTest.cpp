// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// wren sweep: the grid it builds, the figures it measures without ground
// truth, and the command finding a Threshold for a noisy capture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CaptureReader.h"
#include "CaptureWriter.h"
#include "RunWren.h"
#include "SweepMetrics.h"
#include "SweepPlan.h"

using wren::tools::ContactStats;
using wren::tools::SweepAxis;
using wren::tools::SweepFigures;
using wren_test::runWren;
using wren_test::scratch;
using wren_test::slurp;

namespace {

TEST(SweepPlan, ParsesAxesAndRefusesWhatCannotRun) {
    SweepAxis axis;
    std::string error;
    ASSERT_TRUE(wren::tools::parseSweepAxis("Threshold=8:20:4", &axis, &error)) << error;
    EXPECT_TRUE(axis.fileKey);
    EXPECT_EQ(axis.values, (std::vector<double>{8, 12, 16, 20}));
    // A decimal step reaches TO without drifting past it.
    ASSERT_TRUE(wren::tools::parseSweepAxis("smoothRadius=0.01:0.03:0.01", &axis, &error));
    EXPECT_FALSE(axis.fileKey);
    ASSERT_EQ(axis.values.size(), 3u);
    EXPECT_NEAR(axis.values[2], 0.03, 1e-12);

    const std::vector<std::pair<const char*, const char*>> refused = {
        {"Threshold=8:20", "KEY=FROM:TO:STEP"},
        {"Threshold", "KEY=FROM:TO:STEP"},
        {"Bogus=1:2:1", "unknown setting \"Bogus\""},
        {"MaxSize=32:64:8", "the capture fixes the frame size"},
        {"Threshold=20:8:2", "FROM <= TO"},
        {"Threshold=8:20:0", "STEP > 0"},
        {"Threshold=8:20:0.5", "whole numbers"},
        {"Threshold=0:20:5", "within 1 to 127"},
        {"Threshold=1:x:1", "must be numbers"},
        {"smoothRadius=0:1:0.0001", "more than 1000 values"},
    };
    for (const auto& [axisText, says] : refused) {
        EXPECT_FALSE(wren::tools::parseSweepAxis(axisText, &axis, &error)) << axisText;
        EXPECT_NE(error.find(says), std::string::npos) << axisText << ": " << error;
    }
}

TEST(SweepPlan, GridRunsEveryCombinationLastAxisFastest) {
    SweepAxis a;
    a.values = {1, 2};
    SweepAxis b;
    b.values = {10, 20, 30};
    const auto grid = wren::tools::sweepGrid({a, b});
    const std::vector<std::vector<double>> expected = {{1, 10}, {1, 20}, {1, 30},
                                                       {2, 10}, {2, 20}, {2, 30}};
    EXPECT_EQ(grid, expected);
}

dspOutData at(float x, float y, int state) {
    dspOutData out;
    out.x1 = x;
    out.y1 = y;
    out.state1 = state;
    out.touchCount = state > 0 ? 1 : 0;
    return out;
}

TEST(ContactStats, CountsShortContactsAndMeasuresJitterAroundTheFingersPath) {
    ContactStats stats;
    // A blip of 5 frames (short) and one of 6 (a contact).
    for (int i = 0; i < 5; ++i) stats.add(at(0.5f, 0.5f, 1));
    stats.add(at(0, 0, 0));
    for (int i = 0; i < 6; ++i) stats.add(at(0.5f, 0.5f, 1));
    stats.add(at(0, 0, 0));
    // A steady drag: no jitter, however far it goes.
    for (int i = 0; i < 60; ++i) stats.add(at(0.1f + 0.01f * i, 0.3f, 2));
    stats.finish();
    EXPECT_EQ(stats.shortContacts(), 1);
    EXPECT_EQ(stats.contacts(), 2);
    EXPECT_NEAR(stats.heldJitter(), 0.0, 1e-6);

    // Reports alternating +-d around a held point: the 9 centred on one hold
    // five of its sign and four of the other, so their mean sits d / 9 to
    // its side and the report 8d / 9 from it.
    ContactStats shaky;
    const double d = 0.002;
    for (int i = 0; i < 40; ++i) shaky.add(at(static_cast<float>(0.5 + (i % 2 ? d : -d)), 0.5f, 1));
    shaky.finish();
    EXPECT_NEAR(shaky.heldJitter(), d * 8.0 / 9.0, 1e-6);
    EXPECT_EQ(shaky.contacts(), 1);
}

TEST(SweepFigures, BestIsFewestErrorsThenAccuracyOrFewestBlips) {
    auto truth = [](int missed, int falseTouches, double error) {
        SweepFigures f;
        f.ok = f.truth = true;
        f.missed = missed;
        f.falseTouches = falseTouches;
        f.errorMean = error;
        return f;
    };
    EXPECT_EQ(wren::tools::bestCombination(
                  {truth(0, 3, 0.001), truth(0, 0, 0.02), truth(1, 0, 0.001), truth(0, 0, 0.01)}),
              3);
    SweepFigures failed = truth(0, 0, 0.0);
    failed.ok = false;
    EXPECT_EQ(wren::tools::bestCombination({failed}), -1);
    auto plain = [](int blips, double jitter) {
        SweepFigures f;
        f.ok = true;
        f.shortContacts = blips;
        f.heldJitter = jitter;
        return f;
    };
    EXPECT_EQ(wren::tools::bestCombination({plain(2, 0.001), plain(0, 0.004), plain(0, 0.003)}), 2);
    // The figures survive the trip from a worker process.
    SweepFigures back;
    ASSERT_TRUE(SweepFigures::parse(truth(2, 5, 0.0123456789).serialise(), &back));
    EXPECT_EQ(back.missed, 2);
    EXPECT_EQ(back.falseTouches, 5);
    EXPECT_DOUBLE_EQ(back.errorMean, 0.0123456789);
}

// Rows of the table: the line of each Threshold value.
std::string rowOf(const std::string& table, int threshold) {
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream cells(line.substr(2));
        int value = -1;
        if (cells >> value && value == threshold) return line;
    }
    return "";
}

// A drag on a noisy frame: at the default Threshold noise makes false
// touches; the sweep finds a Threshold that removes them and misses nothing.
TEST(SweepCommand, FindsAThresholdThatRemovesFalseTouchesFromANoisyCapture) {
    const std::string capture = scratch("noisy.cap");
    ASSERT_EQ(runWren("simulate drag --noise 4 -o " + capture).exit, 0);
    const std::string page = scratch("sweep.html");
    const auto r = runWren("sweep " + capture + " --vary Threshold=8:20:2 --jobs 4 --html " + page);
    ASSERT_EQ(r.exit, 0) << r.err;
    const auto column = [](const std::string& row, int k) {
        std::istringstream cells(row.substr(2));
        std::string cell;
        for (int i = 0; i <= k; ++i) cells >> cell;
        return std::stoi(cell);
    };
    // Columns: Threshold, error, missed, false touches, ...
    const std::string atDefault = rowOf(r.out, 10);
    ASSERT_FALSE(atDefault.empty()) << r.out;
    EXPECT_GT(column(atDefault, 3), 0) << r.out;
    const std::size_t best = r.out.find("best: Threshold=");
    ASSERT_NE(best, std::string::npos) << r.out;
    const int chosen = std::stoi(r.out.substr(best + 16));
    const std::string bestRow = rowOf(r.out, chosen);
    EXPECT_EQ(bestRow.substr(0, 2), "* ");
    EXPECT_EQ(column(bestRow, 2), 0) << "missed";
    EXPECT_EQ(column(bestRow, 3), 0) << "false touches";
    const std::string html = slurp(page);
    EXPECT_NE(html.find("<tr class='best'><td>best</td><td>" + std::to_string(chosen) + "</td>"),
              std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos) << "the page loads nothing";
}

TEST(SweepCommand, WithoutGroundTruthCountsShortContacts) {
    const std::string simulated = scratch("noisy.cap");
    ASSERT_EQ(runWren("simulate hold --noise 4 -o " + simulated).exit, 0);
    wren::sim::Capture capture;
    wren::sim::CaptureError error;
    std::ifstream in(simulated, std::ios::binary);
    ASSERT_TRUE(wren::sim::CaptureReader::readAll(in, &capture, &error)) << error.message();
    capture.header.truthFingers = 0;
    for (auto& frame : capture.frames) frame.truth.clear();
    const std::string bare = scratch("bare.cap");
    {
        std::ofstream out(bare, std::ios::binary);
        wren::sim::CaptureWriter::write(out, capture);
    }
    const auto r =
        runWren("sweep " + bare + " --vary Threshold=10:30:10 --vary smoothRadius=0.01:0.02:0.01");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("6 combinations, no ground truth"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("false touches"), std::string::npos);
    EXPECT_NE(r.out.find("short contacts"), std::string::npos);
    EXPECT_NE(r.out.find("best: Threshold="), std::string::npos);
    EXPECT_EQ(runWren("sweep " + bare + " --vary Bogus=1:2:1").exit, 2);
}

}  // namespace
