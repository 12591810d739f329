// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DspLib.h"
#include "FrameBuilder.h"
#include "ScenarioLibrary.h"
#include "Simulator.h"

using namespace wren::sim;

namespace {

// Line samples as the splitter sees them, from the bytes the host hands over:
// the facade's reordering is applied here the same way for the sizes tested.
void splitLines(const FrameLayout& layout, const std::vector<unsigned char>& bytes,
                std::vector<int>* a, std::vector<int>* b) {
    const int n = layout.frameSize;
    std::vector<unsigned char> f = bytes;
    if (n >= 16 && n <= 39) {
        const int h = (40 - n) / 2;
        for (int i = 0; i < n; ++i) std::swap(f[i], f[i + h]);
    } else if (n == 56) {
        for (int i = 36; i < 64; ++i) f[i - 8] = f[i];
    }
    a->clear();
    b->clear();
    for (int i = 0; i < layout.split0; ++i) a->push_back(f[i]);
    for (int i = 0; i < n - layout.split0 - layout.split1; ++i) a->push_back(f[n - 1 - i]);
    for (int i = 0; i < layout.split1; ++i) b->push_back(f[layout.split0 + i]);
}

// Sample with the largest wrapped rise over the finger-free frame.
int peakOf(const std::vector<int>& touched, const std::vector<int>& empty) {
    int best = 0;
    int bestRise = -1;
    for (std::size_t i = 0; i < touched.size(); ++i) {
        const int rise = ((touched[i] - empty[i]) % 256 + 256) % 256;
        if (rise > bestRise) {
            bestRise = rise;
            best = static_cast<int>(i);
        }
    }
    return best;
}

Scenario holdAt(ScreenPoint p) {
    Scenario s;
    s.name = "test";
    s.durationS = 0.1;
    s.fingers.push_back({Stroke{0.05, 1.0, Scenario::still(p), 1.0, 1.0}});
    return s;
}

SimulatorOptions quiet(const char* layout, FrameLayout frame) {
    SimulatorOptions o;
    o.noiseCounts = 0.0;
    o.driftPerMinute = 0.0;
    o.rampS = 0.0;
    o.frame = frame;
    EXPECT_TRUE(SensorLayout::parse(layout, &o.layout, nullptr));
    return o;
}

}  // namespace

struct PlacementCase {
    const char* layout;
    FrameLayout frame;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.layout << " " << c.frame.frameSize << "/" << c.frame.split0 << "/" << c.frame.split1;
}

class SimulatorPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The bump lands on the samples that the layout's sensor coordinates name,
// for every frame size whose bytes the facade reorders and for plain ones.
TEST_P(SimulatorPlacement, BumpSitsAtTheLayoutsSensorCoordinates) {
    const PlacementCase& c = GetParam();
    const ScreenPoint finger{0.3, 0.8};
    Simulator sim(holdAt(finger), quiet(c.layout, c.frame));
    CaptureFrame empty, touched;
    ASSERT_TRUE(sim.next(&empty));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sim.next(&touched));
    EXPECT_EQ(static_cast<int>(touched.bytes.size()),
              DspLib::requiredBufferSize(c.frame.frameSize));
    std::vector<int> a0, b0, a1, b1;
    splitLines(c.frame, empty.bytes, &a0, &b0);
    splitLines(c.frame, touched.bytes, &a1, &b1);
    SensorLayout layout;
    SensorLayout::parse(c.layout, &layout, nullptr);
    double a = 0, b = 0;
    layout.toSensor(finger.x, finger.y, &a, &b);
    EXPECT_EQ(peakOf(a1, a0), static_cast<int>(std::lround(a * (c.frame.lineALength() - 1))));
    EXPECT_EQ(peakOf(b1, b0), static_cast<int>(std::lround(b * (c.frame.lineBLength() - 1))));
    ASSERT_EQ(touched.truth.size(), 1u);
    EXPECT_TRUE(touched.truth[0].down);
    EXPECT_FALSE(empty.truth[0].down);
    EXPECT_EQ(touched.truth[0].x, finger.x);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorPlacement,
    ::testing::Values(PlacementCase{"identity", {64, 20, 24}},
                      PlacementCase{"swapped", {64, 20, 24}},
                      PlacementCase{"rotated", {64, 20, 24}},
                      PlacementCase{"affine:0.8,0.1,0.05,-0.1,0.8,0.2", {64, 20, 24}},
                      PlacementCase{"identity", {32, 8, 12}}, PlacementCase{"mirror-x", {20, 6, 8}},
                      PlacementCase{"identity", {56, 16, 24}},
                      PlacementCase{"mirror-y", {128, 40, 48}}));

TEST(Simulator, SameSeedSameFramesOtherSeedOtherNoise) {
    Scenario scenario;
    ASSERT_TRUE(ScenarioLibrary::find("demo", &scenario));
    SimulatorOptions options;
    options.seed = 7;
    const Capture first = Simulator(scenario, options).run();
    const Capture second = Simulator(scenario, options).run();
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i)
        ASSERT_EQ(first.frames[i].bytes, second.frames[i].bytes) << i;
    options.seed = 8;
    const Capture other = Simulator(scenario, options).run();
    EXPECT_NE(first.frames[0].bytes, other.frames[0].bytes);
}

TEST(Simulator, HeaderDescribesTheFrames) {
    Scenario scenario;
    ASSERT_TRUE(ScenarioLibrary::find("ghost", &scenario));
    SimulatorOptions options;
    options.rateHz = 80.0;
    options.frame = {20, 6, 8};
    Simulator sim(scenario, options);
    const CaptureHeader h = sim.header();
    EXPECT_EQ(h.frameSize, 20);
    EXPECT_EQ(h.frameBytes, DspLib::requiredBufferSize(20));
    EXPECT_EQ(h.senseMode, 2);
    EXPECT_EQ(h.truthFingers, 2);
    EXPECT_TRUE(h.hasLayout);
    EXPECT_EQ(sim.frameCount(), static_cast<int>(std::lround(scenario.durationS * 80.0)));
    CaptureFrame f0, f1;
    ASSERT_TRUE(sim.next(&f0));
    ASSERT_TRUE(sim.next(&f1));
    EXPECT_EQ(f1.timestampUs - f0.timestampUs, 12500);
}

TEST(Simulator, ReadingsWrapAtEightBits) {
    SimulatorOptions o = quiet("identity", {64, 20, 24});
    o.baselineMinCounts = 250.0;
    o.baselineMaxCounts = 250.0;
    Simulator sim(holdAt({20.0 / 39.0, 0.5}), o);
    CaptureFrame empty, touched;
    ASSERT_TRUE(sim.next(&empty));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sim.next(&touched));
    EXPECT_EQ(empty.bytes[10], 250);
    // Line A sample 20, under the finger's centre, reads 250 + 40 = 290, wrapped to 34.
    std::vector<int> a, b;
    splitLines(FrameLayout{64, 20, 24}, touched.bytes, &a, &b);
    EXPECT_EQ(a[20], (250 + 40) % 256);
}

TEST(Simulator, ValidateRejectsWhatNoCaptureCanCarry) {
    auto invalid = [](void (*change)(SimulatorOptions&)) {
        SimulatorOptions o;
        change(o);
        std::string error;
        const bool ok = Simulator::validate(o, &error);
        return !ok && !error.empty();
    };
    EXPECT_TRUE(Simulator::validate(SimulatorOptions{}, nullptr));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.rateHz = 0.0; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.noiseCounts = -1.0; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.frame.frameSize = 8; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.frame.frameSize = 257; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) {
        o.frame.split0 = 40;
        o.frame.split1 = 30;
    }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.fingerWidth = 0.0; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.driftPerMinute = NAN; }));
}

TEST(Scenario, SampleRampsInAndOutAroundTheContact) {
    Scenario s;
    s.fingers.push_back(
        {Stroke{1.0, 2.0, Scenario::line({0.0, 0.0}, {1.0, 0.5}, 1.0, 2.0), 1.0, 0.5}});
    EXPECT_FALSE(s.sample(0, 0.99, 0.02).down);
    EXPECT_EQ(s.sample(0, 0.99, 0.02).level, 0.0);
    EXPECT_TRUE(s.sample(0, 1.0, 0.02).down);
    EXPECT_NEAR(s.sample(0, 1.01, 0.02).level, 0.5, 1e-9);
    EXPECT_NEAR(s.sample(0, 1.5, 0.02).position.x, 0.5, 1e-12);
    EXPECT_NEAR(s.sample(0, 1.5, 0.02).position.y, 0.25, 1e-12);
    EXPECT_EQ(s.sample(0, 1.5, 0.02).strengthB, 0.5);
    const FingerSample lifted = s.sample(0, 2.01, 0.02);
    EXPECT_FALSE(lifted.down);
    EXPECT_NEAR(lifted.level, 0.5, 1e-9);
    EXPECT_NEAR(lifted.position.x, 1.0, 1e-12);  // held where it left
    EXPECT_EQ(s.sample(0, 3.0, 0.02).level, 0.0);
    EXPECT_FALSE(s.sample(1, 1.5, 0.02).down);  // no such finger
}

TEST(ScenarioLibrary, EveryScenarioSettlesFirstAndKeepsItsStrokesApart) {
    const std::vector<std::string> names = ScenarioLibrary::names();
    for (const char* required : {"tap", "hold", "drag", "circle", "two-held", "pinch", "ghost",
                                 "crossing", "calibration", "demo"})
        EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
    for (const std::string& name : names) {
        Scenario s;
        ASSERT_TRUE(ScenarioLibrary::find(name, &s)) << name;
        EXPECT_EQ(s.name, name);
        ASSERT_FALSE(s.fingers.empty()) << name;
        for (const auto& strokes : s.fingers) {
            double lastUp = ScenarioLibrary::kSettleS;
            for (const Stroke& stroke : strokes) {
                EXPECT_GE(stroke.downS, lastUp) << name;
                EXPECT_GT(stroke.upS, stroke.downS) << name;
                EXPECT_LT(stroke.upS, s.durationS) << name;
                lastUp = stroke.upS;
                for (double t = stroke.downS; t <= stroke.upS; t += 0.05) {
                    const ScreenPoint p = stroke.path(t);
                    EXPECT_TRUE(p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0)
                        << name << " at " << t;
                }
            }
        }
    }
    EXPECT_FALSE(ScenarioLibrary::find("nonsense", nullptr));
}

TEST(ScenarioLibrary, GhostPairsTheStrongLineAOfOneFingerWithTheStrongLineBOfTheOther) {
    Scenario s;
    ASSERT_TRUE(ScenarioLibrary::find("ghost", &s));
    ASSERT_EQ(s.fingers.size(), 2u);
    const Stroke& one = s.fingers[0][0];
    const Stroke& two = s.fingers[1][0];
    EXPECT_GT(one.strengthA, one.strengthB);
    EXPECT_LT(two.strengthA, two.strengthB);
    EXPECT_GT(one.strengthA, two.strengthA);
    EXPECT_LT(one.strengthB, two.strengthB);
}
