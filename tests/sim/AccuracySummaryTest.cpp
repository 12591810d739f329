// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AccuracySummary.h"

using namespace wren::sim;

namespace {

// A small scripted replay: per frame, the truth of up to two fingers and the
// output record, built by hand so that every figure is known.
class SummaryFixture : public ::testing::Test {
  protected:
    SummaryFixture() {
        header.rateHz = 100.0;
        header.truthFingers = 2;
        header.hasLayout = true;  // identity
        options.holdSettleFrames = 0;
    }
    void frame(FingerTruth one, FingerTruth two, dspOutData out) {
        if (!summary) summary = std::make_unique<AccuracySummary>(header, options);
        summary->add({one, two}, out);
    }
    static dspOutData report(float x1, float y1, int s1, float x2 = 0, float y2 = 0, int s2 = 0) {
        dspOutData d;
        d.x1 = x1;
        d.y1 = y1;
        d.state1 = s1;
        d.x2 = x2;
        d.y2 = y2;
        d.state2 = s2;
        return d;
    }
    CaptureHeader header;
    SummaryOptions options;
    std::unique_ptr<AccuracySummary> summary;
    const FingerTruth up{0.5, 0.5, false};
};

}  // namespace

TEST(Spread, MeanNearestRankPercentileAndMax) {
    std::vector<double> v;
    for (int i = 1; i <= 20; ++i) v.push_back(i);
    const Spread s = Spread::of(v);
    EXPECT_EQ(s.count, 20);
    EXPECT_DOUBLE_EQ(s.mean, 10.5);
    EXPECT_DOUBLE_EQ(s.p95, 19.0);
    EXPECT_DOUBLE_EQ(s.max, 20.0);
    EXPECT_DOUBLE_EQ(Spread::of({4.0}).p95, 4.0);
    EXPECT_EQ(Spread::of({}).count, 0);
}

TEST_F(SummaryFixture, OneTapLatencyErrorAndRelease) {
    const FingerTruth down{0.3, 0.4, true};
    frame(up, up, report(0, 0, 0));
    frame(down, up, report(0, 0, 0));          // contact, not yet reported
    frame(down, up, report(0.31f, 0.4f, 1));   // touch
    frame(down, up, report(0.30f, 0.43f, 2));  // press: 2 frames after contact
    frame(up, up, report(0.30f, 0.43f, 2));    // lifted, still reported
    frame(up, up, report(0.30f, 0.43f, 0));    // released 1 frame after the lift
    const SummaryFigures f = summary->figures();
    EXPECT_EQ(f.frames, 6);
    EXPECT_EQ(f.touches, 1);
    EXPECT_EQ(f.missed, 0);
    EXPECT_EQ(f.neverPressed, 0);
    EXPECT_EQ(f.pressFrames.count, 1);
    EXPECT_DOUBLE_EQ(f.pressFrames.max, 2.0);
    EXPECT_DOUBLE_EQ(f.releaseFrames.max, 1.0);
    EXPECT_EQ(f.falseTouches, 0);
    EXPECT_EQ(f.error.count, 2);
    EXPECT_NEAR(f.error.max, 0.03, 1e-6);
    EXPECT_NEAR(f.error.mean, 0.02, 1e-6);
    // The second frame's truth equals the first's, so both reports count as held.
    EXPECT_EQ(f.heldError.count, 2);
}

TEST_F(SummaryFixture, MissedNeverPressedAndFalseTouches) {
    const FingerTruth a{0.2, 0.2, true};
    frame(a, up, report(0, 0, 0));
    frame(a, up, report(0, 0, 0));         // finger never reported: missed
    frame(up, up, report(0.8f, 0.8f, 2));  // a report with no finger: false
    frame(up, up, report(0.8f, 0.8f, 2));
    frame(up, up, report(0, 0, 0));
    frame(a, up, report(0.2f, 0.2f, 1));                 // reported but never pressed
    frame(a, up, report(0.9f, 0.9f, 1, 0.2f, 0.2f, 1));  // pointer 1 wanders off: false
    frame(up, up, report(0, 0, 0));
    const SummaryFigures f = summary->figures();
    EXPECT_EQ(f.touches, 2);
    EXPECT_EQ(f.missed, 1);
    EXPECT_EQ(f.neverPressed, 1);
    EXPECT_EQ(f.falseTouches, 2);
    EXPECT_EQ(f.falseFrames, 3);
    EXPECT_EQ(f.identitySwaps, 1);  // the finger moved from pointer 1 to pointer 2
}

TEST_F(SummaryFixture, GhostReportsAreCountedAsGhostsNotAsMatches) {
    const FingerTruth one{0.3, 0.3, true};
    const FingerTruth two{0.7, 0.7, true};
    frame(one, two, report(0.3f, 0.3f, 2, 0.7f, 0.7f, 2));  // true positions
    frame(one, two, report(0.3f, 0.7f, 2, 0.7f, 0.3f, 2));  // the crossed pairing
    frame(one, two, report(0.3f, 0.7f, 2, 0.7f, 0.7f, 2));  // one ghost
    const SummaryFigures f = summary->figures();
    EXPECT_EQ(f.twoFingerFrames, 3);
    EXPECT_EQ(f.ghostFrames, 2);
    EXPECT_EQ(f.falseTouches, 0);
    EXPECT_EQ(f.error.count, 3);
}

TEST_F(SummaryFixture, FingersSharingACoordinateHaveNoGhost) {
    // Both fingers on x = 0.5: each ghost lies on a finger.
    const FingerTruth one{0.5, 0.3, true};
    const FingerTruth two{0.52, 0.7, true};
    frame(one, two, report(0.51f, 0.7f, 2, 0.5f, 0.3f, 2));
    const SummaryFigures f = summary->figures();
    EXPECT_EQ(f.ghostFrames, 0);
    EXPECT_EQ(f.error.count, 2);
    EXPECT_EQ(f.identitySwaps, 0);
}

TEST_F(SummaryFixture, IdentitySwapWhenPointersTradeFingers) {
    const FingerTruth one{0.2, 0.3, true};
    const FingerTruth two{0.8, 0.7, true};
    frame(one, two, report(0.2f, 0.3f, 2, 0.8f, 0.7f, 2));
    frame(one, two, report(0.8f, 0.7f, 2, 0.2f, 0.3f, 2));
    frame(one, two, report(0.8f, 0.7f, 2, 0.2f, 0.3f, 2));
    EXPECT_EQ(summary->figures().identitySwaps, 2);  // one per finger
}

TEST_F(SummaryFixture, HeldJitterAndMillimetres) {
    options.screenWidthMm = 200.0;
    options.screenHeightMm = 100.0;
    const FingerTruth held{0.5, 0.5, true};
    frame(held, up, report(0.50f, 0.50f, 2));
    frame(held, up, report(0.51f, 0.50f, 2));
    frame(held, up, report(0.49f, 0.50f, 2));
    frame(up, up, report(0, 0, 0));
    const SummaryFigures f = summary->figures();
    // Held from the second frame on: reports 0.51 and 0.49 around their mean 0.50.
    EXPECT_EQ(f.heldFrames, 2);
    EXPECT_NEAR(f.jitterRms, 0.01, 1e-6);
    EXPECT_NEAR(f.jitterMax, 0.01, 1e-6);
    EXPECT_NEAR(f.jitterRmsMm, 2.0, 1e-4);
    EXPECT_NEAR(f.errorMm.max, 2.0, 1e-4);
    EXPECT_EQ(f.notReleased, 0);
}

TEST_F(SummaryFixture, StillReportedAtTheEndIsNotReleased) {
    const FingerTruth a{0.4, 0.4, true};
    frame(a, up, report(0.4f, 0.4f, 2));
    frame(up, up, report(0.4f, 0.4f, 2));
    const SummaryFigures f = summary->figures();
    EXPECT_EQ(f.notReleased, 1);
    EXPECT_EQ(f.releaseFrames.count, 0);
    EXPECT_EQ(f.falseTouches, 0);  // the tail of a lifted finger is not a false touch
}

TEST_F(SummaryFixture, TableNamesEveryFigure) {
    options.screenWidthMm = 223.0;
    options.screenHeightMm = 126.0;
    frame({0.4, 0.4, true}, up, report(0.4f, 0.4f, 2));
    const std::string text =
        AccuracySummary::format(summary->figures(), header, 2, options, nullptr);
    for (const char* label :
         {"position error mean", "95th percentile", "held jitter", "mm (223 x 126)", "touches",
          "contact to press", "lift to release", "false touches", "identity swaps", "ghost frames"})
        EXPECT_NE(text.find(label), std::string::npos) << label << "\n" << text;
}

// More truth fingers than the two output pointers can ever carry (the
// capture reader allows 8; the summary itself any number): the reports are
// matched to fingers 18 and 19 and every other finger counts as missed.
TEST(AccuracySummaryManyFingers, ReportsMatchFingersBeyondTheSixteenth) {
    CaptureHeader header;
    header.rateHz = 100.0;
    header.truthFingers = 20;
    SummaryOptions options;
    options.holdSettleFrames = 0;
    AccuracySummary summary(header, options);
    std::vector<FingerTruth> truth(20);
    truth[18] = {0.2, 0.3, true};
    truth[19] = {0.7, 0.8, true};
    dspOutData out;
    out.x1 = 0.21f;
    out.y1 = 0.3f;
    out.state1 = 2;
    out.x2 = 0.7f;
    out.y2 = 0.79f;
    out.state2 = 2;
    for (int k = 0; k < 3; ++k) summary.add(truth, out);
    summary.add(std::vector<FingerTruth>(20), dspOutData{});
    const SummaryFigures f = summary.figures();
    EXPECT_EQ(f.touches, 2);
    EXPECT_EQ(f.missed, 0);
    EXPECT_EQ(f.error.count, 6);
    EXPECT_NEAR(f.error.max, 0.01, 1e-6);
    EXPECT_EQ(f.falseFrames, 0);
    EXPECT_EQ(f.identitySwaps, 0);
}
