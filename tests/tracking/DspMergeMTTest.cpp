// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DspLib.h"
#include "DspMergeMT.h"
#include "DspPeak.h"
#include "DualTouchState.h"
#include "FakeClock.h"
#include "FrameBuilder.h"
#include "GaussianNoise.h"
#include "Line.h"
#include "LineManager.h"
#include "Memory.h"
#include "Point.h"
#include "PointerAB.h"
#include "PointerXY.h"
#include "ReportMT.h"
#include "StateNoFingerProcessor.h"
#include "dspOutData.h"

namespace {

constexpr float kThreshold = 10.0f;  // both lines' peak threshold in these tests
constexpr float kMapTolerance = 1e-5f;

struct Peak {
    float pos = 0.5f;
    float value = 0.0f;  // 0: absent
};

DspPeak peak(Peak p) {
    DspPeak out;
    if (p.value > 0.0f) out.Set(static_cast<int>(p.pos * 100.0f), p.pos, p.value);
    return out;
}

// The dual-touch merge as the sensing stage drives it. The facade comes
// first: it builds the chain's own merge, and the merge under test, built
// after it, owns the dispatch table.
class DspMergeMTTest : public ::testing::Test {
  protected:
    void lineA(Peak primary, Peak secondary = {}) {
        merge.push(20, 0, false, peak(primary), peak(secondary), 0.9f * kThreshold, kThreshold);
    }
    void lineB(Peak primary, Peak secondary = {}) {
        merge.push(24, 1, true, peak(primary), peak(secondary), 0.9f * kThreshold, kThreshold);
    }
    // One frame of two fingers at (a1, b1) and (a2, b2), finger 1 stronger on both lines.
    void twoFingers(float a1, float b1, float a2, float b2) {
        lineA({a1, 50.0f}, {a2, 40.0f});
        lineB({b1, 50.0f}, {b2, 40.0f});
    }
    void oneFinger(float a, float b) {
        lineA({a, 50.0f});
        lineB({b, 50.0f});
    }

    static void expectPointer(PointerAB const& p, int state, float a, float b) {
        EXPECT_EQ(p.state, state);
        EXPECT_FLOAT_EQ(p.a, a);
        EXPECT_FLOAT_EQ(p.b, b);
    }

    DspLib* lib = DspLib::getInstance();
    Line* track1 = LineManager::getInstance()->getLine1();
    Line* track2 = LineManager::getInstance()->getLine2();
    DspMergeMT merge;
};

// Answers every frame with fixed points, to see which processor ran.
class FixedProcessor : public DualTouchState {
  public:
    void process(Point&, Point&, Line*, Line*) override { ++calls; }
    Point& getPoint1() override { return point1; }
    Point& getPoint2() override { return point2; }
    int calls = 0;
    Point point1{0.25, 0.75, 2};
    Point point2{0.6, 0.4, 0};
};

}  // namespace

TEST_F(DspMergeMTTest, LineAAloneDoesNothing) {
    for (int i = 0; i < 5; ++i) twoFingers(0.3f, 0.4f, 0.7f, 0.6f);
    const dspOutData before = lib->process(nullptr);
    const int length1 = track1->getLength();
    const int length2 = track2->getLength();

    lineA({0.9f, 80.0f}, {0.1f, 70.0f});
    const dspOutData after = lib->process(nullptr);
    EXPECT_EQ(track1->getLength(), length1);
    EXPECT_EQ(track2->getLength(), length2);
    EXPECT_EQ(after.touchCount, before.touchCount);
    EXPECT_EQ(after.x1, before.x1);
    EXPECT_EQ(after.x2, before.x2);
    expectPointer(merge.GetPointer1(), 2, 0.3f, 0.4f);
}

TEST_F(DspMergeMTTest, LineBBeforeAnyLineAIsNoFinger) {
    // Strong peaks on line B, but line A is still absent against 9.0.
    lineB({0.4f, 80.0f}, {0.6f, 70.0f});
    EXPECT_EQ(merge.GetTouchState(), DualFingerPreProcess::NoFinger);
    EXPECT_EQ(merge.GetPointer1().state, 0);
    EXPECT_EQ(merge.GetPointer2().state, 0);
    EXPECT_EQ(track1->getLength(), 0);
    EXPECT_EQ(track2->getLength(), 0);
}

TEST_F(DspMergeMTTest, LineAThresholdIsTheHighOneKeptFromTheLineACall) {
    struct Case {
        float thresholdA;
        int touchState;
    };
    // Line A's peak is 50: equal to the threshold is not a finger.
    const Case cases[] = {{50.0f, DualFingerPreProcess::NoFinger},
                          {49.9f, DualFingerPreProcess::OneFinger}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thresholdA);
        // A low threshold far above the peak must not matter.
        merge.push(20, 0, false, peak({0.3f, 50.0f}), peak({}), 1000.0f, c.thresholdA);
        lineB({0.4f, 50.0f});
        EXPECT_EQ(merge.GetTouchState(), c.touchState);
    }
}

// Each line's peaks are held against that line's own threshold: with the
// two thresholds apart, peaks between them tell which was used where.
TEST_F(DspMergeMTTest, EachLineIsHeldAgainstItsOwnThreshold) {
    struct Case {
        const char* name;
        float thresholdA, thresholdB;
        Peak a1, a2, b1;
        int touchState;
    };
    const Case cases[] = {
        {"A low, B high",
         30.0f,
         60.0f,
         {0.3f, 40.0f},
         {},
         {0.4f, 70.0f},
         DualFingerPreProcess::OneFinger},
        {"A high, B low",
         60.0f,
         30.0f,
         {0.3f, 70.0f},
         {},
         {0.4f, 40.0f},
         DualFingerPreProcess::OneFinger},
        {"B's peak under B's threshold",
         30.0f,
         60.0f,
         {0.3f, 70.0f},
         {},
         {0.4f, 40.0f},
         DualFingerPreProcess::NoFinger},
        {"second A peak over A's threshold only",
         30.0f,
         60.0f,
         {0.3f, 50.0f},
         {0.7f, 35.0f},
         {0.4f, 70.0f},
         DualFingerPreProcess::DualFingerSameLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track1->clear();
        track2->clear();
        merge.push(20, 0, false, peak(c.a1), peak(c.a2), 0.9f * c.thresholdA, c.thresholdA);
        merge.push(24, 1, true, peak(c.b1), peak({}), 0.9f * c.thresholdB, c.thresholdB);
        EXPECT_EQ(merge.GetTouchState(), c.touchState);
    }
}

TEST_F(DspMergeMTTest, TwoFingersReachTheOutputRecord) {
    dspOutData out{};
    for (int i = 1; i <= 3; ++i) {
        twoFingers(0.3f, 0.4f, 0.7f, 0.6f);
        out = lib->process(nullptr);
        EXPECT_EQ(out.touchCount, 0) << "frame " << i;
    }
    twoFingers(0.3f, 0.4f, 0.7f, 0.6f);
    out = lib->process(nullptr);
    EXPECT_EQ(merge.GetTouchState(), DualFingerPreProcess::DualFinger);
    EXPECT_EQ(out.touchCount, 2);
    EXPECT_EQ(out.state1, 2);
    EXPECT_EQ(out.state2, 2);
    EXPECT_NEAR(out.x1, 0.3f, kMapTolerance);
    EXPECT_NEAR(out.y1, 0.4f, kMapTolerance);
    EXPECT_NEAR(out.x2, 0.7f, kMapTolerance);
    EXPECT_NEAR(out.y2, 0.6f, kMapTolerance);
}

TEST_F(DspMergeMTTest, GhostPairingIsReportedAtTheCrossedPositions) {
    for (int i = 0; i < 3; ++i) twoFingers(0.2f, 0.2f, 0.8f, 0.8f);
    // Line A's stronger peak is finger 1's, line B's stronger is finger 2's:
    // the strength pairing (0.22, 0.78), (0.8, 0.2) is the ghost.
    lineA({0.22f, 50.0f}, {0.8f, 40.0f});
    lineB({0.78f, 50.0f}, {0.2f, 40.0f});
    EXPECT_EQ(merge.GetTouchState(), DualFingerPreProcess::DualFinger);
    expectPointer(merge.GetPointer1(), 2, 0.22f, 0.2f);
    expectPointer(merge.GetPointer2(), 2, 0.8f, 0.78f);
}

TEST_F(DspMergeMTTest, OneFingerOnTrackTwoIsReportedAsFingerTwo) {
    twoFingers(0.3f, 0.3f, 0.7f, 0.7f);
    // Finger 1 lifts; the remaining finger continues track 2.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        oneFinger(0.7f, 0.71f);
        EXPECT_EQ(merge.GetTouchState(), DualFingerPreProcess::OneFinger);
        expectPointer(merge.GetPointer2(), 2, 0.7f, 0.71f);
        EXPECT_EQ(merge.GetPointer1().state, 0);
    }
    EXPECT_EQ(track1->getLength(), 0);  // a one-point track is cleared at once
    EXPECT_EQ(track2->getLength(), 4);
    for (int i = 0; i < 2; ++i) oneFinger(0.7f, 0.71f);
    const dspOutData out = lib->process(nullptr);
    EXPECT_EQ(out.touchCount, 1);
    EXPECT_EQ(out.state1, 0);
    EXPECT_EQ(out.state2, 2);
    EXPECT_NEAR(out.x2, 0.7f, kMapTolerance);
}

TEST_F(DspMergeMTTest, OneFingerOnTrackOneIsReportedAsFingerOne) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        oneFinger(0.4f, 0.45f);
        expectPointer(merge.GetPointer1(), 2, 0.4f, 0.45f);
        // The other candidate: both lines' absent secondary peaks at 0.5.
        expectPointer(merge.GetPointer2(), 0, 0.5f, 0.5f);
    }
    EXPECT_EQ(track1->getLength(), 4);
    EXPECT_EQ(track2->getLength(), 0);
    EXPECT_EQ(lib->process(nullptr).touchCount, 1);
}

TEST_F(DspMergeMTTest, DispatchGoesThroughTheTable) {
    FixedProcessor fixed;
    DualTouchState* saved = DspMergeMT::State[DualFingerPreProcess::DualFinger];
    DspMergeMT::State[DualFingerPreProcess::DualFinger] = &fixed;
    twoFingers(0.3f, 0.4f, 0.7f, 0.6f);
    DspMergeMT::State[DualFingerPreProcess::DualFinger] = saved;
    EXPECT_EQ(fixed.calls, 1);
    expectPointer(merge.GetPointer1(), 2, 0.25f, 0.75f);
    expectPointer(merge.GetPointer2(), 0, 0.6f, 0.4f);
    EXPECT_EQ(track1->getLength(), 0);  // the table's processor alone touches the tracks
}

TEST(DspMergeMTTableTest, TableNeverOutlivesTheProcessorsItPointsAt) {
    // Load time: only the process-wide no-finger processor.
    EXPECT_EQ(DspMergeMT::State[0], &p1);
    for (int i = 1; i < DspMergeMT::kStateCount; ++i) EXPECT_EQ(DspMergeMT::State[i], nullptr);

    DspLib* lib = DspLib::getInstance();
    DspMergeMT survivor;
    {
        DspMergeMT shortLived;
        for (int i = 0; i < DspMergeMT::kStateCount; ++i) {
            EXPECT_NE(DspMergeMT::State[i], nullptr);
            for (int j = 0; j < i; ++j) EXPECT_NE(DspMergeMT::State[i], DspMergeMT::State[j]);
        }
    }
    EXPECT_EQ(DspMergeMT::State[0], &p1);
    for (int i = 1; i < DspMergeMT::kStateCount; ++i) EXPECT_EQ(DspMergeMT::State[i], nullptr);

    // The surviving merge takes the table back when it meets an empty entry.
    DspPeak strong;
    strong.Set(40, 0.4f, 50.0f);
    survivor.push(20, 0, false, strong, DspPeak(), 9.0f, 9.0f);
    survivor.push(24, 1, true, strong, DspPeak(), 9.0f, 9.0f);
    EXPECT_EQ(survivor.GetTouchState(), DualFingerPreProcess::OneFinger);
    EXPECT_EQ(survivor.GetPointer1().state, 2);
    for (int i = 0; i < DspMergeMT::kStateCount; ++i) EXPECT_NE(DspMergeMT::State[i], nullptr);
    EXPECT_EQ(lib->process(nullptr).touchCount, 0);  // still in the smoothers' start-up
}

TEST_F(DspMergeMTTest, PollSlowConfiguresBothTracksFromFramesPerPoll) {
    struct Case {
        int framesPerPoll;
        int discardDots;
        int breakPoints;
    };
    const Case cases[] = {{200, 15, 10}, {100, 7, 5}, {60, 4, 3}, {12, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesPerPoll);
        Memory::getInstance()->framesPerPoll = c.framesPerPoll;
        merge.PollSlow();
        for (Line* track : {track1, track2}) {
            EXPECT_EQ(track->getNumDiscardDots(), c.discardDots);
            EXPECT_EQ(track->getNumBreakPoints(), c.breakPoints);
        }
    }
}

// ---------------------------------------------------------------------------
// End to end: frames through DspLib::process with senseMode 2.

namespace {

// One finger as the sensor lines see it: its position on each line (0..1)
// and its rise on each line in counts. The default calibration maps sensor
// to screen as the identity, so (a, b) is also the expected screen point.
struct Finger {
    double a = 0.5;
    double b = 0.5;
    double heightA = 60.0;
    double heightB = 60.0;
};

constexpr std::int64_t kFramePeriodMs = 10;  // 100 frames per second
constexpr double kNoiseCounts = 0.5;         // per-sample reading noise, standard deviation
constexpr double kBumpWidth = 3.0;           // samples, full width at half maximum
// Peak finding on 40 and 24 samples with sub-sample interpolation: a reported
// position lies within this of the finger's true position (screen units).
constexpr float kPositionTolerance = 0.01f;
// Frames a change of fingers takes to show in the output: one frame of the
// three-frame smoothing stage passing on the previous average.
constexpr int kSettleOutputFrames = 2;

// Two fingers that land together. Nothing in one frame tells which peak of
// line A belongs with which of line B; the first frame pairs them by
// strength, and the tracks then keep whatever pairing they started with. So
// fingers landing together must differ in strength on both lines the same way.
const Finger kFinger1{0.25, 0.3, 60.0, 60.0};
const Finger kFinger2{0.7, 0.75, 45.0, 45.0};

class DualTouchEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Memory::getInstance()->senseMode = 2;
        lib = DspLib::getInstance();
        // Six seconds of an untouched surface: three slow polls switch the
        // sensing stage to the dual-touch path, give every pixel a baseline
        // and configure the tracks from about 200 frames per poll.
        for (int i = 0; i < 600; ++i) frame({});
        ASSERT_GT(Memory::getInstance()->framesPerPoll, 190);
    }

    dspOutData frame(const std::vector<Finger>& fingers) {
        wren::sim::LineSignal lineA;
        wren::sim::LineSignal lineB;
        for (const Finger& f : fingers) {
            lineA.bumps.push_back({f.a, f.heightA, kBumpWidth});
            lineB.bumps.push_back({f.b, f.heightB, kBumpWidth});
        }
        addNoise(lineA, builder.layout().lineALength());
        addNoise(lineB, builder.layout().lineBLength());
        std::vector<unsigned char> bytes = builder.build(lineA, lineB);
        clock.advanceMs(kFramePeriodMs);
        return lib->process(bytes.data(), static_cast<int>(bytes.size()));
    }

    void addNoise(wren::sim::LineSignal& line, int samples) {
        for (int i = 0; i < samples; ++i)
            line.perPixelOffset.push_back(kNoiseCounts * noise.next());
    }

    static void expectAt(float x, float y, const Finger& f) {
        EXPECT_NEAR(x, f.a, kPositionTolerance);
        EXPECT_NEAR(y, f.b, kPositionTolerance);
    }

    FakeClock clock;
    wren::sim::FrameBuilder builder;
    wren::sim::GaussianNoise noise{20260601};
    DspLib* lib = nullptr;
    Line* track1 = LineManager::getInstance()->getLine1();
    Line* track2 = LineManager::getInstance()->getLine2();
};

// Largest distance of a reported coordinate from the true one, kept for the
// test's XML properties (measured figures, not assertions).
struct ErrorStats {
    double maxError = 0.0;
    void add(float got, double want) {
        maxError = std::max(maxError, std::fabs(static_cast<double>(got) - want));
    }
};

// Largest minus smallest of a series.
float spread(const std::vector<float>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *hi - *lo;
}

PointerXY hostPoint(float x, float y, int state) {
    PointerXY p;
    p.state = state;
    p.reportState = state;
    p.x = x;
    p.y = y;
    return p;
}

}  // namespace

TEST_F(DualTouchEndToEndTest, TwoFingersHeldApartStayOnTwoStableOutputs) {
    const Finger f1 = kFinger1;
    const Finger f2 = kFinger2;
    ReportMT report;
    ErrorStats errors;
    std::vector<float> x1s, y1s, x2s, y2s;
    for (int i = 0; i < 200; ++i) {
        const dspOutData out = frame({f1, f2});
        // The host's side: the output record feeds the contact report.
        PointerXY first = hostPoint(out.x1, out.y1, out.state1);
        PointerXY second = hostPoint(out.x2, out.y2, out.state2);
        report.SetVal(first, second);
        if (i < kSettleOutputFrames) continue;
        SCOPED_TRACE(i);
        ASSERT_EQ(out.touchCount, 2);
        ASSERT_EQ(out.state1, 2);
        ASSERT_EQ(out.state2, 2);
        expectAt(out.x1, out.y1, f1);
        expectAt(out.x2, out.y2, f2);
        errors.add(out.x1, f1.a);
        errors.add(out.y1, f1.b);
        errors.add(out.x2, f2.a);
        errors.add(out.y2, f2.b);
        x1s.push_back(out.x1);
        y1s.push_back(out.y1);
        x2s.push_back(out.x2);
        y2s.push_back(out.y2);
    }
    // Reading noise of half a count moves a held finger by well under a
    // third of the position tolerance.
    const float jitter = std::max({spread(x1s), spread(y1s), spread(x2s), spread(y2s)});
    EXPECT_LT(jitter, 0.003f);
    RecordProperty("maxPositionError", std::to_string(errors.maxError));
    RecordProperty("maxJitter", std::to_string(jitter));

    // Contact 2 was written last in every frame; its move sits in the record.
    const unsigned char* record = report.GetVal();
    EXPECT_EQ(record[2], 3);
    EXPECT_EQ(record[14], 2);
    const int x2 = record[4] | (record[5] << 8);
    EXPECT_NEAR(x2, 0.7 * ReportMT::kScale, kPositionTolerance * ReportMT::kScale);

    // Both lift: the record ends with contact 2 up at its last position.
    for (int i = 0; i < 4; ++i) {
        const dspOutData out = frame({});
        PointerXY first = hostPoint(out.x1, out.y1, out.state1);
        PointerXY second = hostPoint(out.x2, out.y2, out.state2);
        report.SetVal(first, second);
    }
    EXPECT_EQ(lib->process(nullptr).touchCount, 0);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(record[14], 2);
    EXPECT_EQ(record[4] | (record[5] << 8), x2);
}

TEST_F(DualTouchEndToEndTest, GhostStrengthPairingIsReportedAtTheTruePositions) {
    // Finger 1 lands alone and starts track 1.
    for (int i = 0; i < 20; ++i) frame({{0.25, 0.3, 60.0, 60.0}});
    // Finger 2 joins. Finger 1 is the stronger on line A, finger 2 on line B,
    // so pairing the stronger peaks gives the ghosts (0.25, 0.7) and (0.75, 0.3).
    const Finger f1{0.25, 0.3, 60.0, 40.0};
    const Finger f2{0.75, 0.7, 40.0, 80.0};
    ErrorStats errors;
    int firstTwoFingerFrame = -1;
    for (int i = 0; i < 100; ++i) {
        const dspOutData out = frame({f1, f2});
        if (out.touchCount == 2 && firstTwoFingerFrame < 0) firstTwoFingerFrame = i;
        if (i < kSettleOutputFrames) continue;
        SCOPED_TRACE(i);
        ASSERT_EQ(out.touchCount, 2);
        expectAt(out.x1, out.y1, f1);
        expectAt(out.x2, out.y2, f2);
        errors.add(out.x1, f1.a);
        errors.add(out.y1, f1.b);
        errors.add(out.x2, f2.a);
        errors.add(out.y2, f2.b);
    }
    RecordProperty("maxPositionError", std::to_string(errors.maxError));
    RecordProperty("framesUntilSecondFingerShown", firstTwoFingerFrame + 1);
}

TEST_F(DualTouchEndToEndTest, LiftingOneFingerKeepsTheOthersOutputNumber) {
    const Finger start[2] = {kFinger1, kFinger2};
    ErrorStats lag;
    for (int lifting = 0; lifting < 2; ++lifting) {
        SCOPED_TRACE(testing::Message() << "finger " << lifting + 1 << " lifts");
        for (int i = 0; i < 30; ++i) frame({start[0], start[1]});
        // The other finger moves 0.004 per frame along line A while alone.
        Finger moving = start[1 - lifting];
        for (int i = 0; i < 40; ++i) {
            moving.a += (lifting == 0 ? -1.0 : 1.0) * 0.004;
            const dspOutData out = frame({moving});
            if (i < kSettleOutputFrames) continue;
            SCOPED_TRACE(i);
            ASSERT_EQ(out.touchCount, 1);
            const bool onOutput1 = lifting == 1;
            EXPECT_EQ(out.state1, onOutput1 ? 2 : 0);
            EXPECT_EQ(out.state2, onOutput1 ? 0 : 2);
            // The smoothing lags a moving finger: the window stage averages the
            // samples within its radius (0.02) behind it, half a radius, and
            // the three-frame mean adds one frame of motion.
            const float x = onOutput1 ? out.x1 : out.x2;
            const float y = onOutput1 ? out.y1 : out.y2;
            EXPECT_NEAR(x, moving.a, kPositionTolerance + 0.01f + 0.004f);
            EXPECT_NEAR(y, moving.b, kPositionTolerance);
            lag.add(x, moving.a);
        }
        // Lift the other one too and let both tracks expire.
        for (int i = 0; i < 20; ++i) frame({});
        ASSERT_EQ(track1->getLength(), 0);
        ASSERT_EQ(track2->getLength(), 0);
    }
    RecordProperty("maxErrorOfMovingFinger", std::to_string(lag.maxError));
}

TEST_F(DualTouchEndToEndTest, FingerReturningWithinTheBreakLimitContinuesItsTrack) {
    const int breakPoints = track1->getNumBreakPoints();
    ASSERT_GE(breakPoints, 3);
    struct Case {
        int gapFrames;
        bool continues;
    };
    const Case cases[] = {{1, true}, {breakPoints, true}, {breakPoints + 1, false}};
    const Finger f1 = kFinger1;
    const Finger f2 = kFinger2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap of " << c.gapFrames << " frames");
        for (int i = 0; i < 20; ++i) frame({f1, f2});
        const int lengthBefore = track1->getLength();
        ASSERT_GT(lengthBefore, 1);
        for (int i = 0; i < c.gapFrames; ++i) frame({f2});
        EXPECT_EQ(track1->getLength(), c.continues ? lengthBefore : 0);

        const int returnFrames = 5;
        dspOutData out{};
        for (int i = 0; i < returnFrames; ++i) out = frame({f1, f2});
        EXPECT_EQ(track1->getLength(), (c.continues ? lengthBefore : 0) + returnFrames);
        // Either way the returning finger is finger 1 again.
        EXPECT_EQ(out.touchCount, 2);
        expectAt(out.x1, out.y1, f1);
        expectAt(out.x2, out.y2, f2);

        for (int i = 0; i < 20; ++i) frame({});
        ASSERT_EQ(track1->getLength(), 0);
        ASSERT_EQ(track2->getLength(), 0);
    }
}
