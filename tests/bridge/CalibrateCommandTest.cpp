// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// `wren calibrate`: against the simulator's calibration scenario it finds
// the three targets and stores references that map them; failures leave the
// settings file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "BridgeTestSupport.h"
#include "DspCalibrate.h"
#include "FakeClock.h"
#include "Memory.h"
#include "PointerAB.h"
#include "PointerXY.h"

using bridge_test::runWrenCaptured;

namespace {

struct Target {
    const char* name;
    double x, y;  // screen position of the target; with the simulator's identity layout also the
                  // true sensor position of the finger on it
};
const Target kTargets[3] = {
    {"top left", 0.1, 0.1}, {"top right", 0.9, 0.1}, {"bottom left", 0.1, 0.9}};

// The stored sensor references are the mean of 101 stable samples of a
// still finger; with the simulator's noise they land within about 0.006 of
// the true position (peak interpolation on 24 and 40 samples per line).
constexpr double kReferenceTolerance = 0.01;

}  // namespace

TEST(CalibrateCommand, SimulatedRunStoresReferencesThatMapTheTargets) {
    const std::string config = bridge_test::tempPath("settings.ini");
    const auto result = runWrenCaptured({"calibrate", "--simulate", "--config", config});
    ASSERT_EQ(result.code, 0) << result.err;

    // The person is told each target in turn, then what was stored.
    std::size_t at = 0;
    for (const Target& t : kTargets) {
        const std::size_t found =
            result.out.find(std::string("Touch the ") + t.name + " target", at);
        ASSERT_NE(found, std::string::npos) << t.name << " prompt missing or out of order:\n"
                                            << result.out;
        at = found;
    }
    EXPECT_NE(result.out.find("Calibration stored in " + config), std::string::npos) << result.out;

    const Memory* m = Memory::getInstance();
    const float stored[3][2] = {{m->Calib_Ref_TL_SA, m->Calib_Ref_TL_SB},
                                {m->Calib_Ref_TR_SA, m->Calib_Ref_TR_SB},
                                {m->Calib_Ref_BL_SA, m->Calib_Ref_BL_SB}};
    const std::string file = bridge_test::readFile(config);
    const char* keys[3] = {"Calib_Ref_TL_SA=", "Calib_Ref_TR_SA=", "Calib_Ref_BL_SA="};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kTargets[i].name);
        EXPECT_NEAR(stored[i][0], kTargets[i].x, kReferenceTolerance);
        EXPECT_NEAR(stored[i][1], kTargets[i].y, kReferenceTolerance);
        // The references are in the file (six decimals), not only in memory.
        const std::size_t line = file.find(keys[i]);
        ASSERT_NE(line, std::string::npos) << file;
        EXPECT_NEAR(std::stod(file.substr(line + std::strlen(keys[i]))), stored[i][0], 5e-7);

        // The new calibration maps where the finger really was onto the target.
        PointerAB sensor;
        sensor.state = 2;
        sensor.a = static_cast<float>(kTargets[i].x);
        sensor.b = static_cast<float>(kTargets[i].y);
        PointerXY screen;
        DspCalibrate::getInstance()->Map(sensor, screen);
        EXPECT_NEAR(screen.x, kTargets[i].x, 2 * kReferenceTolerance);
        EXPECT_NEAR(screen.y, kTargets[i].y, 2 * kReferenceTolerance);
    }
    EXPECT_TRUE(DspCalibrate::getInstance()->IsCalibrated()) << "the engine is idle and calibrated";
}

TEST(CalibrateCommand, WithoutConfigTheSimulatedRunUsesATemporaryFile) {
    const auto result = runWrenCaptured({"calibrate", "--simulate"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("temporary settings file"), std::string::npos) << result.out;
    EXPECT_EQ(std::string(Memory::getFilePath()).rfind("/etc/", 0), std::string::npos);
}

TEST(CalibrateCommand, InputEndingBeforeTheLastTargetLeavesTheSettingsAlone) {
    const std::string config = bridge_test::tempPath("settings.ini");
    const std::string before = "Calib_Ref_TL_SA=0.123000\n";
    bridge_test::writeFile(config, before);
    // A hold in one place captures the first target at most.
    const std::string frames = bridge_test::tempPath("frames.bin");
    bridge_test::writeFile(frames, bridge_test::rawBytes(bridge_test::scenarioFrames("hold")));
    FakeClock clock(FakeClock::kDefaultStartUs, 10000);  // one frame every 10 ms

    const auto result =
        runWrenCaptured({"calibrate", "--input", frames, "--frame-size", "64", "--config", config});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("wren calibrate: input ended before the calibration finished"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("settings left unchanged"), std::string::npos);
    EXPECT_EQ(bridge_test::readFile(config), before);
}

TEST(CalibrateCommand, UsageErrorsGiveTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"calibrate"},
        {"calibrate", "--simulate", "--input", "-"},
        {"calibrate", "--input", "/dev/null"},
        {"calibrate", "--simulate", "--screen-mm", "223"},
        {"calibrate", "--simulate", "--check-limit-mm", "0"},
        {"calibrate", "--input", "/dev/null", "--frame-size", "64", "--simulate-miss",
         "top-left:0.1,0"},
        {"calibrate", "--simulate", "--simulate-miss", "middle:0.1,0"},
        {"calibrate", "--simulate", "--simulate-miss", "top-left:0.1"},
        {"calibrate", "--simulate", "--simulate-miss", "top-left:0.9,0"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        const auto result = runWrenCaptured(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err, "");
    }
}

TEST(CalibrateCommand, PromptsSayWhereEachPointIsAndTheChecksPass) {
    const auto result = runWrenCaptured({"calibrate", "--simulate", "--screen-mm", "223x126"});
    ASSERT_EQ(result.code, 0) << result.err;
    const char* expected[] = {
        "Touch the top left target at x=0.10 y=0.10 of the screen (22 mm from the left, 13 mm "
        "from the top) and hold still (1 of 3)\n",
        "Touch the top right target at x=0.90 y=0.10 of the screen (201 mm from the left, 13 mm "
        "from the top) and hold still (2 of 3)\n",
        "Touch the bottom left target at x=0.10 y=0.90 of the screen (22 mm from the left, 113 "
        "mm from the top) and hold still (3 of 3)\n",
        "Lift the finger, then touch the centre check point at x=0.50 y=0.50 of the screen (111 "
        "mm from the left, 63 mm from the top) and hold still (check 1 of 2)\n",
        "Lift the finger, then touch the bottom right check point at x=0.90 y=0.90 of the screen "
        "(201 mm from the left, 113 mm from the top) and hold still (check 2 of 2)\n",
        "Calibration stored",
    };
    std::size_t at = 0;
    for (const char* line : expected) {
        const std::size_t found = result.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nmissing or out of order in:\n"
                                            << result.out;
        at = found;
    }
    // With a good run both checks land well inside the 5 mm limit.
    for (const char* check : {"centre       check reported", "bottom right check reported"}) {
        const std::size_t line = result.out.find(check);
        ASSERT_NE(line, std::string::npos) << result.out;
        const std::size_t colon = result.out.find(": ", line);
        EXPECT_LT(std::stod(result.out.substr(colon + 2)), 1.5) << result.out.substr(line, 80);
    }
}

TEST(CalibrateCommand, ShowDrawsTheScreenWithThePointToTouch) {
    const auto result = runWrenCaptured({"calibrate", "--simulate", "--show"});
    ASSERT_EQ(result.code, 0) << result.err;
    // 48 columns; the targets at 0.1 and 0.9 land in columns 5 and 42, the
    // top ones in row 1 of 14 (a 16:9 screen), the centre in row 6.
    const std::string edge = "+" + std::string(48, '-') + "+\n";
    const std::string first = "|     +" + std::string(36, ' ') + "." + std::string(5, ' ') + "|\n";
    const std::string centre = "|" + std::string(23, ' ') + "+" + std::string(24, ' ') + "|\n";
    const std::size_t map = result.out.find(edge);
    ASSERT_NE(map, std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(first, map), map + edge.size() + 51) << result.out;
    EXPECT_NE(result.out.find(centre), std::string::npos) << result.out;
    std::size_t maps = 0;
    for (std::size_t at = result.out.find(edge); at != std::string::npos;
         at = result.out.find(edge, at + 1))
        ++maps;
    EXPECT_EQ(maps, 2u * 5u) << "one map (two edges) for each of the five prompts";
}

namespace {

struct MissCase {
    const char* label;
    std::vector<std::string> misses;
    bool refused;
};

void PrintTo(const MissCase& c, std::ostream* os) {
    *os << c.label;
}

// One case per process: the library runs once.
class CalibrateMiss : public testing::TestWithParam<MissCase> {};

}  // namespace

// A target touched off its mark gives a calibration that maps it wrongly;
// the check touches catch it, and the settings file keeps the calibration
// it had. On the assumed 223 x 126 mm screen 0.05 screen units across is
// 11 mm, 0.06 down 7.6 mm; a 1 mm miss is within what a person does.
TEST_P(CalibrateMiss, RefusesAMisTouchedRunAndKeepsTheOldCalibration) {
    const MissCase& c = GetParam();
    const std::string config = bridge_test::tempPath("settings.ini");
    const std::string before =
        "Calib_Ref_TL_SA=0.100000\nCalib_Ref_TL_SB=0.100000\nCalib_Ref_TR_SA=0.900000\n";
    bridge_test::writeFile(config, before);
    std::vector<std::string> args = {"calibrate", "--simulate", "--config", config};
    for (const std::string& miss : c.misses) {
        args.push_back("--simulate-miss");
        args.push_back(miss);
    }
    const auto result = runWrenCaptured(args);
    if (c.refused) {
        EXPECT_EQ(result.code, 1) << result.out;
        EXPECT_NE(result.err.find("wren calibrate: calibration refused: the "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("(limit 5.0 mm"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("settings left unchanged"), std::string::npos);
        EXPECT_EQ(result.out.find("Calibration stored"), std::string::npos) << result.out;
        EXPECT_EQ(bridge_test::readFile(config), before);
    } else {
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_NE(bridge_test::readFile(config), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Misses, CalibrateMiss,
    testing::Values(MissCase{"top_left_right_11mm", {"top-left:0.05,0"}, true},
                    MissCase{"top_right_down_7mm", {"top-right:0,0.06"}, true},
                    MissCase{"bottom_left_right_9mm", {"bottom-left:0.04,0"}, true},
                    MissCase{"two_targets_off", {"top-left:0,0.04", "bottom-left:0.03,0"}, true},
                    MissCase{"top_left_1mm", {"top-left:0.005,0"}, false},
                    MissCase{"none", {}, false}),
    [](const testing::TestParamInfo<MissCase>& info) { return std::string(info.param.label); });

TEST(CalibrateCommand, ATighterCheckLimitRefusesWhatTheDefaultAccepts) {
    // A 2.2 mm miss of the top left target shows as about 2 mm at the
    // bottom right check.
    const auto result = runWrenCaptured(
        {"calibrate", "--simulate", "--simulate-miss", "top-left:0.01,0", "--check-limit-mm", "1"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("bottom right check touch was reported"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("(limit 1.0 mm"), std::string::npos) << result.err;
}
