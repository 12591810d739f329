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
    bridge_test::SteppingClock clock(10000);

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
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        const auto result = runWrenCaptured(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err, "");
    }
}
