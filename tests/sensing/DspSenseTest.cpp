// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspSense.h"

#include <gtest/gtest.h>

#include "DspCalibrate.h"
#include "DspLib.h"
#include "Memory.h"

namespace {

constexpr int kSamples = 64;

DspPeak peak(int index, float value) {
    DspPeak p;
    p.Set(index, index / (kSamples - 1.0f), value);
    return p;
}

class SenseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Memory* memory = Memory::getInstance();
        memory->senseMode = 1;
        memory->Threshold = 10;
        memory->framesPerPoll = 200;
    }
    void frame(float valueA, float valueB) {
        sense.push(kSamples, 0, false, peak(20, valueA), none);
        sense.push(kSamples, 1, true, peak(7, valueB), none);
    }

    DspSense sense;
    DspPeak none;
};

}  // namespace

TEST_F(SenseTest, StartsWithoutMergePathAndThreshold91) {
    EXPECT_EQ(sense.GetSenseMode(), 0);
    EXPECT_FLOAT_EQ(sense.GetThreshold(), 9.1f);
    for (int i = 0; i < 10; ++i) frame(20.0f, 20.0f);
    // No merge path ran, but the capture and the adaptive threshold did.
    EXPECT_EQ(sense.GetMergeSingle().GetFrameCount(), 0);
    EXPECT_EQ(sense.GetMergeCalib().GetRing().GetFilled(), 8);
    EXPECT_EQ(sense.GetAdaptiveThresh().GetCountA(), 10);
}

TEST_F(SenseTest, ActsOnEverySecondPoll) {
    sense.PollSlow();
    EXPECT_EQ(sense.GetSenseMode(), 1);
    EXPECT_FLOAT_EQ(sense.GetThreshold(), 10.0f);
    Memory::getInstance()->senseMode = 3;
    Memory::getInstance()->Threshold = 12;
    sense.PollSlow();  // the second call of the period
    EXPECT_EQ(sense.GetSenseMode(), 1);
    EXPECT_FLOAT_EQ(sense.GetThreshold(), 10.0f);
    sense.PollSlow();
    EXPECT_EQ(sense.GetSenseMode(), 3);
    EXPECT_FLOAT_EQ(sense.GetThreshold(), 12.0f);
}

TEST_F(SenseTest, LineThresholdsFollowTheLearnedCoefficient) {
    sense.PollSlow();
    for (int i = 0; i < 49; ++i) frame(12.5f, 15.0f);
    // Line B of the fiftieth frame already uses the coefficient it completes.
    sense.push(kSamples, 0, false, peak(20, 12.5f), none);
    EXPECT_FLOAT_EQ(sense.GetMergeSingle().GetThresholdLow(), 9.0f);
    EXPECT_FLOAT_EQ(sense.GetMergeSingle().GetThresholdHigh(), 10.0f);
    sense.push(kSamples, 1, true, peak(7, 15.0f), none);
    EXPECT_FLOAT_EQ(sense.GetAdaptiveThresh().getCoef(), 1.2f);
    EXPECT_FLOAT_EQ(sense.GetMergeSingle().GetThresholdLow(), 10.8f);
    EXPECT_FLOAT_EQ(sense.GetMergeSingle().GetThresholdHigh(), 12.0f);
    // Line A is never scaled.
    sense.push(kSamples, 0, false, peak(20, 12.5f), none);
    EXPECT_FLOAT_EQ(sense.GetMergeSingle().GetThresholdHigh(), 10.0f);
}

TEST_F(SenseTest, ValuesBeforeTheFirstPollCountOnlyForThreshold9) {
    for (int i = 0; i < 10; ++i) frame(9.5f, 9.5f);
    EXPECT_EQ(sense.GetAdaptiveThresh().GetCountA(), 10);  // above 9.1
    Memory::getInstance()->Threshold = 9;
    sense.PollSlow();
    frame(9.5f, 9.5f);
    EXPECT_EQ(sense.GetAdaptiveThresh().GetCountA(), 11);
}

TEST_F(SenseTest, NewThresholdRestartsLearning) {
    for (int i = 0; i < 10; ++i) frame(12.0f, 12.0f);
    sense.PollSlow();  // Threshold 10
    frame(12.0f, 12.0f);
    EXPECT_EQ(sense.GetAdaptiveThresh().GetCountA(), 1);
}

TEST_F(SenseTest, OnlyModeOneRunsTheSingleTouchMerge) {
    Memory::getInstance()->senseMode = 2;
    sense.PollSlow();
    for (int i = 0; i < 5; ++i) frame(12.0f, 12.0f);
    EXPECT_EQ(sense.GetMergeSingle().GetFrameCount(), 0);
    EXPECT_EQ(sense.GetMergeCalib().GetRing().GetFilled(), 5);  // capture runs in every mode

    Memory::getInstance()->senseMode = 1;
    sense.PollSlow();
    sense.PollSlow();
    for (int i = 0; i < 5; ++i) frame(12.0f, 12.0f);
    EXPECT_EQ(sense.GetMergeSingle().GetFrameCount(), 5);
    EXPECT_EQ(sense.GetMergeSingle().GetPointer().state, 2);
}

TEST_F(SenseTest, CaptureFeedsTheEngineOncePerFrameInDualTouchMode) {
    // The engine starts a requested capture on the next pointer it is handed,
    // which shows that the capture reaches it also without the single-touch path.
    // The facade exists first, as in the running chain: building it recomputes
    // the engine's matrix, which would end the capture.
    DspLib::getInstance();
    Memory* memory = Memory::getInstance();
    memory->senseMode = 2;
    memory->calibRequest = 1;
    sense.PollSlow();
    EXPECT_EQ(memory->calibRequest, 0);
    DspCalibrate* engine = DspCalibrate::getInstance();
    sense.push(kSamples, 0, false, peak(20, 12.0f), none);
    EXPECT_TRUE(engine->IsIdle());  // nothing is handed on before line B
    sense.push(kSamples, 1, true, peak(7, 12.0f), none);
    EXPECT_EQ(engine->GetSM(), 2);
}
