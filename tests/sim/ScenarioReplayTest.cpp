// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Every built-in scenario through the whole library, with the summary's
// figures held to bounds. The bounds come from replaying each scenario with
// seeds 1 to 20 (default noise 1 count, drift 2 counts/min, identity layout,
// 64-byte frames split 20/24, 100 Hz): each is the worst value seen over
// those seeds with a margin of about half again, rounded up, so that a change
// of the signal chain that costs accuracy fails here while the noise of one
// seed does not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AccuracySummary.h"
#include "ReplayRunner.h"
#include "ScenarioLibrary.h"
#include "Simulator.h"
#include "TempSettings.h"

using namespace wren::sim;

namespace {

struct ReplayResult {
    SummaryFigures figures;
    CalibrationOutcome calibration;
    int senseMode = 0;
};

ReplayResult replay(const Scenario& scenario, SimulatorOptions options = {}) {
    Simulator simulator(scenario, options);
    const CaptureHeader header = simulator.header();
    ReplaySettings settings;
    settings.settingsPath = TempSettings::directory() + "/replay.ini";
    ReplayRunner runner;
    std::string error;
    EXPECT_TRUE(runner.start(header, settings, &error)) << error;
    AccuracySummary summary(header, SummaryOptions{});
    CaptureFrame frame;
    while (simulator.next(&frame)) summary.add(frame.truth, runner.step(frame));
    return {summary.figures(), runner.calibration(), runner.senseMode()};
}

ReplayResult replay(const std::string& name, SimulatorOptions options = {}) {
    Scenario scenario;
    EXPECT_TRUE(ScenarioLibrary::find(name, &scenario)) << name;
    return replay(scenario, options);
}

struct Bounds {
    const char* scenario;
    double errorMean;  // screen units
    double errorMax;
    double heldMax;  // 0: the scenario has no hold worth bounding
    double jitterMax;
    int pressFramesMax;    // contact to first press
    int releaseFramesMax;  // lift to release
};

void PrintTo(const Bounds& b, std::ostream* os) {
    *os << b.scenario;
}

class ScenarioBounds : public ::testing::TestWithParam<Bounds> {};

}  // namespace

TEST_P(ScenarioBounds, SummaryInsideMeasuredBounds) {
    const Bounds& b = GetParam();
    const ReplayResult run = replay(b.scenario);
    const SummaryFigures& f = run.figures;
    EXPECT_GT(f.touches, 0);
    EXPECT_EQ(f.missed, 0);
    EXPECT_EQ(f.neverPressed, 0);
    EXPECT_EQ(f.falseTouches, 0);
    EXPECT_EQ(f.notReleased, 0);
    EXPECT_EQ(f.identitySwaps, 0);
    EXPECT_EQ(f.ghostFrames, 0);
    EXPECT_LE(f.error.mean, b.errorMean);
    EXPECT_LE(f.error.max, b.errorMax);
    if (b.heldMax > 0.0) {
        EXPECT_GT(f.heldError.count, 0);
        EXPECT_LE(f.heldError.max, b.heldMax);
        EXPECT_LE(f.jitterMax, b.jitterMax);
    }
    EXPECT_EQ(f.pressFrames.count, f.touches);
    EXPECT_LE(f.pressFrames.max, b.pressFramesMax);
    EXPECT_EQ(f.releaseFrames.count, f.touches);
    EXPECT_LE(f.releaseFrames.max, b.releaseFramesMax);
}

// Worst over seeds 1-20, for reference:   mean    max     held    jitter press release
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, ScenarioBounds,
    ::testing::Values(
        Bounds{"tap", 0.007, 0.018, 0.0, 0.0, 4, 4},              // .0043 .0116  -     -     3 3
        Bounds{"hold", 0.008, 0.018, 0.009, 0.002, 4, 4},         // .0052 .0115 .0057 .0012 3 3
        Bounds{"drag", 0.018, 0.036, 0.009, 0.004, 4, 4},         // .0120 .0240 .0059 .0026 3 3
        Bounds{"circle", 0.021, 0.034, 0.0, 0.0, 4, 4},           // .0142 .0224  -     -     3 3
        Bounds{"two-held", 0.006, 0.027, 0.008, 0.003, 4, 4},     // .0034 .0179 .0053 .0019 2 3
        Bounds{"pinch", 0.015, 0.035, 0.013, 0.009, 4, 4},        // .0099 .0234 .0089 .0057 2 3
        Bounds{"ghost", 0.008, 0.027, 0.015, 0.009, 4, 4},        // .0051 .0177 .0098 .0059 3 3
        Bounds{"crossing", 0.016, 0.063, 0.011, 0.005, 4, 4},     // .0104 .0419 .0069 .0032 2 3
        Bounds{"calibration", 0.007, 0.018, 0.010, 0.009, 4, 4},  // .0043 .0115 .0066 .0059 3 3
        Bounds{"demo", 0.013, 0.038, 0.014, 0.010, 4, 4}),        // .0086 .0254 .0090 .0067 3 3
    [](const ::testing::TestParamInfo<Bounds>& info) {
        std::string name = info.param.scenario;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

TEST(ScenarioReplay, SenseModeFollowsTheScenario) {
    EXPECT_EQ(replay("hold").senseMode, 1);
}

TEST(ScenarioReplay, TwoFingerScenariosRunTheDualPath) {
    EXPECT_EQ(replay("two-held").senseMode, 2);
}

TEST(ScenarioReplay, CalibrationRunCapturesTheThreeTargets) {
    const ReplayResult run = replay("calibration");
    ASSERT_TRUE(run.calibration.requested);
    ASSERT_TRUE(run.calibration.done);
    // Worst over seeds 1-20: 0.0062 in sensor units.
    const double targetA[3] = {0.1, 0.9, 0.1};
    const double targetB[3] = {0.1, 0.1, 0.9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(run.calibration.sensorA[i], targetA[i], 0.01) << i;
        EXPECT_NEAR(run.calibration.sensorB[i], targetB[i], 0.01) << i;
    }
    // All three targets are held long enough: done during the third one.
    EXPECT_GT(run.calibration.doneFrame,
              static_cast<int>((ScenarioLibrary::kSettleS + 18.0) * 100));
    EXPECT_LT(run.calibration.doneFrame,
              static_cast<int>((ScenarioLibrary::kSettleS + 26.0) * 100));
}

TEST(ScenarioReplay, CalibrationRunFindsASwappedLayout) {
    SimulatorOptions options;
    ASSERT_TRUE(SensorLayout::parse("swapped", &options.layout, nullptr));
    const ReplayResult run = replay("calibration", options);
    ASSERT_TRUE(run.calibration.done);
    EXPECT_NEAR(run.calibration.sensorA[1], 0.1, 0.01);  // top-right target (0.9, 0.1) at a = y
    EXPECT_NEAR(run.calibration.sensorB[1], 0.9, 0.01);
}

TEST(ScenarioReplay, HeldTouchOnARotatedLayoutWithItsCalibration) {
    SimulatorOptions options;
    ASSERT_TRUE(SensorLayout::parse("affine:0,-0.9,0.95,0.85,0,0.08", &options.layout, nullptr));
    const SummaryFigures f = replay("hold", options).figures;
    EXPECT_EQ(f.missed, 0);
    EXPECT_LE(f.heldError.max,
              0.012);  // hold bound, scaled by the layout's largest stretch (1 / 0.85)
}

TEST(ScenarioReplay, ReusingTheLibraryInOneProcessIsRefused) {
    Scenario scenario;
    ASSERT_TRUE(ScenarioLibrary::find("tap", &scenario));
    replay(scenario);
    ReplayRunner second;
    ReplaySettings settings;
    settings.settingsPath = TempSettings::directory() + "/again.ini";
    std::string error;
    EXPECT_FALSE(second.start(Simulator(scenario, {}).header(), settings, &error));
    EXPECT_NE(error.find("already"), std::string::npos);
}

// A check that the ghost figure sees ghosts: two fingers landing in the same
// frame with the ghost's strength pairing leave the tracks no history to tell
// the pairings apart, and the library reports the strength pairing.
TEST(ScenarioReplay, SimultaneousGhostLandingIsSeenAsGhost) {
    Scenario scenario;
    ASSERT_TRUE(ScenarioLibrary::find("ghost", &scenario));
    scenario.fingers[1][0].downS = scenario.fingers[0][0].downS;
    const SummaryFigures f = replay(scenario).figures;
    EXPECT_GT(f.twoFingerFrames, 300);
    EXPECT_GT(f.ghostFrames, f.twoFingerFrames / 2);
}

namespace {

struct FrameCase {
    FrameLayout frame;
    double heldMax;  // worst over seeds 1-20 with half again
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.frame.frameSize << "/" << c.frame.split0 << "/" << c.frame.split1;
}

class HoldOnFrameLayouts : public ::testing::TestWithParam<FrameCase> {};

}  // namespace

// The facade reorders the bytes of 16..39 and 56-byte frames in place; a held
// touch lands where it should only if the simulator's inverse matches it.
TEST_P(HoldOnFrameLayouts, HeldTouchWhereItIs) {
    SimulatorOptions options;
    options.frame = GetParam().frame;
    const SummaryFigures f = replay("hold", options).figures;
    EXPECT_EQ(f.touches, 1);
    EXPECT_EQ(f.missed, 0);
    EXPECT_EQ(f.falseTouches, 0);
    EXPECT_GT(f.heldError.count, 200);
    EXPECT_LE(f.heldError.max, GetParam().heldMax);
}

// Worst held error max over seeds 1-20: .0260, .0104, .0082, .0052.
INSTANTIATE_TEST_SUITE_P(Reordered, HoldOnFrameLayouts,
                         ::testing::Values(FrameCase{{20, 6, 8}, 0.040},
                                           FrameCase{{39, 12, 14}, 0.016},
                                           FrameCase{{32, 8, 12}, 0.013},
                                           FrameCase{{56, 16, 24}, 0.008}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return "size" + std::to_string(info.param.frame.frameSize);
                         });
