// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// A host's three-point calibration through the facade, with frames built for
// a sensor mounted swapped and mirrored: line A runs down the screen and line
// B from right to left, so a screen point (x, y) is sensed at a = y, b = 1 - x.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DspCalibrate.h"
#include "DspLib.h"
#include "FrameFeeder.h"
#include "Memory.h"
#include "TempSettings.h"

using wren::sim::Bump;
using wren::sim::LineSignal;

namespace {

struct ScreenPoint {
    double x;
    double y;
};

// The engine's default screen targets: top left, top right, bottom left.
const ScreenPoint kTargets[3] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}};

double sensedA(ScreenPoint p) {
    return p.y;
}
double sensedB(ScreenPoint p) {
    return 1.0 - p.x;
}

LineSignal finger(double pos) {
    LineSignal line;
    line.bumps.push_back(Bump{pos, 30.0, 3.0});
    return line;
}

class CalibrationRun : public ::testing::Test {
  protected:
    dspOutData touch(ScreenPoint p, int frames) {
        return feeder.run(frames, finger(sensedA(p)), finger(sensedB(p))).back();
    }
    std::string fileLine(const char* key, float value) const {
        char line[64];
        std::snprintf(line, sizeof line, "%s=%f\n", key, value);
        return line;
    }

    FrameFeeder feeder;
    LineSignal blank;
};

}  // namespace

TEST_F(CalibrationRun, CapturesThreeTargetsAndMapsOntoTheScreen) {
    feeder.run(500, blank, blank);
    // Uncalibrated, the identity: a touch lands at the sensor position.
    const dspOutData raw = touch({0.7, 0.2}, 40);
    EXPECT_NEAR(raw.x1, 0.2, 0.01);
    EXPECT_NEAR(raw.y1, 0.3, 0.01);
    feeder.run(20, blank, blank);

    DspLib& lib = feeder.lib();
    lib.startCalibrate();
    unsigned char progress[3] = {0xee, 0xee, 0xee};
    lib.getCalibrateData(progress);
    EXPECT_EQ(progress[0], 0xee);  // no target counts yet
    EXPECT_EQ(progress[2], 0);
    ASSERT_TRUE(feeder.runUntilPoll(blank, blank));
    feeder.frame(blank, blank);  // the engine starts on the next pointer
    ASSERT_EQ(DspCalibrate::getInstance()->GetSM(), 2);

    for (int target = 0; target < 3; ++target) {
        const ScreenPoint p = kTargets[target];
        int lastCount = 0;
        int capturedAfter = -1;
        for (int frame = 0; frame < 300 && capturedAfter < 0; ++frame) {
            feeder.frame(finger(sensedA(p)), finger(sensedB(p)));
            lib.getCalibrateData(progress);
            const bool done = target == 2 ? progress[2] == 1 : progress[0] == target + 1;
            if (done) {
                capturedAfter = frame + 1;
                break;
            }
            if (lastCount == 0 && progress[0] != target) continue;  // not counting yet
            ASSERT_EQ(progress[0], target) << "frame " << frame;
            ASSERT_GE(progress[1], lastCount) << "frame " << frame;
            ASSERT_LE(progress[1], 100);
            lastCount = progress[1];
        }
        EXPECT_EQ(lastCount, 100) << "target " << target;
        // Eight frames to become stable, then 101 stable samples.
        EXPECT_EQ(capturedAfter, 8 + 100) << "target " << target;
        RecordProperty("frames_to_capture_target_" + std::to_string(target), capturedAfter);
        if (target < 2) {
            EXPECT_EQ(progress[1], 1);
            EXPECT_EQ(progress[2], 0);
        }
        feeder.run(30, blank, blank);
    }
    lib.getCalibrateData(progress);
    EXPECT_EQ(progress[2], 1);
    lib.stopCalibrate();
    lib.getCalibrateData(progress);
    EXPECT_EQ(progress[2], 0);

    // The captured sensor positions are the targets as the sensor sees them,
    // and the settings file holds them.
    const Memory* memory = Memory::getInstance();
    const float captured[3][2] = {{memory->Calib_Ref_TL_SA, memory->Calib_Ref_TL_SB},
                                  {memory->Calib_Ref_TR_SA, memory->Calib_Ref_TR_SB},
                                  {memory->Calib_Ref_BL_SA, memory->Calib_Ref_BL_SB}};
    for (int target = 0; target < 3; ++target) {
        EXPECT_NEAR(captured[target][0], sensedA(kTargets[target]), 0.01) << "target " << target;
        EXPECT_NEAR(captured[target][1], sensedB(kTargets[target]), 0.01) << "target " << target;
    }
    const std::string file = TempSettings::readSettingsFile();
    const char* keys[3][2] = {{"Calib_Ref_TL_SA", "Calib_Ref_TL_SB"},
                              {"Calib_Ref_TR_SA", "Calib_Ref_TR_SB"},
                              {"Calib_Ref_BL_SA", "Calib_Ref_BL_SB"}};
    for (int target = 0; target < 3; ++target) {
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_NE(file.find(fileLine(keys[target][axis], captured[target][axis])),
                      std::string::npos)
                << keys[target][axis];
        }
    }
    EXPECT_TRUE(DspCalibrate::getInstance()->IsCalibrated());
    EXPECT_EQ(DspCalibrate::getInstance()->GetOrient(),
              1);  // the left edge runs along A, downwards

    // Touches now land on the screen, targets and points between them alike.
    feeder.run(30, blank, blank);
    double worst = 0.0;
    for (const ScreenPoint p :
         {kTargets[0], kTargets[1], kTargets[2], ScreenPoint{0.7, 0.2}, ScreenPoint{0.35, 0.65}}) {
        const dspOutData out = touch(p, 40);
        EXPECT_EQ(out.state1, 2);
        EXPECT_EQ(out.touchCount, 1);
        EXPECT_NEAR(out.x1, p.x, 0.01) << p.x << ", " << p.y;
        EXPECT_NEAR(out.y1, p.y, 0.01) << p.x << ", " << p.y;
        worst = std::max({worst, std::fabs(out.x1 - p.x), std::fabs(out.y1 - p.y)});
        feeder.run(30, blank, blank);
    }
    RecordProperty("calibrated_worst_error_x1000", static_cast<int>(std::lround(worst * 1000)));
}
