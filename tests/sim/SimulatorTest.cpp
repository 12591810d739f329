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
        // Going upwards, each swap reads a byte not yet moved, so f[i] ends as the original f[i +
        // h]. For n = 20, h is 10 and bytes 10 to 29 become the frame, so the buffer must hold n +
        // h bytes. At n = 39, h is 0 and nothing moves.
        const int h = (40 - n) / 2;
        for (int i = 0; i < n; ++i) std::swap(f[i], f[i + h]);
    } else if (n == 56) {
        // Bytes 36 to 63 move down to 28 to 55 and overwrite 28 to 35. Copying upwards keeps the
        // overlap intact, and the buffer must hold 64 bytes.
        for (int i = 36; i < 64; ++i) f[i - 8] = f[i];
    }
    a->clear();
    b->clear();
    for (int i = 0; i < layout.split0; ++i) a->push_back(f[i]);
    // Line A continues from the end of the frame backwards, with line B between its two parts. For
    // 64/20/24, line A is bytes 0 to 19 and then 63 down to 44, and line B is bytes 20 to 43.
    for (int i = 0; i < n - layout.split0 - layout.split1; ++i) a->push_back(f[n - 1 - i]);
    for (int i = 0; i < layout.split1; ++i) b->push_back(f[layout.split0 + i]);
}

// Sample with the largest wrapped rise over the finger-free frame.
int peakOf(const std::vector<int>& touched, const std::vector<int>& empty) {
    int best = 0;
    // Starting below zero lets sample 0 win when nothing rises. Ties keep the lowest index.
    int bestRise = -1;
    for (std::size_t i = 0; i < touched.size(); ++i) {
        // A reading that wrapped from 250 to 34 gives -216, which becomes a rise of 40. A fall of
        // one count would become 255, so the frames compared here must be free of noise and drift.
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
    // The finger lands at 0.05 s and lifts only after the scenario has ended. The first frames are
    // therefore finger-free and the later ones have contact.
    s.fingers.push_back({Stroke{0.05, 1.0, Scenario::still(p), 1.0, 1.0}});
    return s;
}

// With noise, drift and the contact ramp off, two frames differ only by the finger, and the finger
// has its full height from its first frame.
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

// The layout decides which sensor coordinates the finger gets, and the frame decides how many
// samples each line has and where their bytes go.
struct PlacementCase {
    const char* layout;
    FrameLayout frame;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the row in a
// failure.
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
    // At the default 100 Hz the sixth frame is the one at 0.05 s, the moment of landing. Contact
    // includes that moment, and without a ramp the bump is already full.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sim.next(&touched));
    // The buffer can be longer than the frame: reordering 20 bytes reads as far as byte 29.
    EXPECT_EQ(static_cast<int>(touched.bytes.size()),
              DspLib::requiredBufferSize(c.frame.frameSize));
    std::vector<int> a0, b0, a1, b1;
    splitLines(c.frame, empty.bytes, &a0, &b0);
    splitLines(c.frame, touched.bytes, &a1, &b1);
    SensorLayout layout;
    SensorLayout::parse(c.layout, &layout, nullptr);
    double a = 0, b = 0;
    layout.toSensor(finger.x, finger.y, &a, &b);
    // Coordinates 0 and 1 fall on the first and last sample, hence the length minus one. With
    // identity and 64/20/24, a = 0.3 gives 0.3 * 39 = 11.7, sample 12, and b = 0.8 gives 0.8 * 23
    // = 18.4, sample 18.
    EXPECT_EQ(peakOf(a1, a0), static_cast<int>(std::lround(a * (c.frame.lineALength() - 1))));
    EXPECT_EQ(peakOf(b1, b0), static_cast<int>(std::lround(b * (c.frame.lineBLength() - 1))));
    ASSERT_EQ(touched.truth.size(), 1u);
    EXPECT_TRUE(touched.truth[0].down);
    // A finger keeps its truth entry while it is up, so truth[0] exists in the empty frame too.
    EXPECT_FALSE(empty.truth[0].down);
    // Truth stays in screen coordinates whatever the layout is.
    EXPECT_EQ(touched.truth[0].x, finger.x);
}

// The 32, 20 and 56-byte rows go through a reordering branch of splitLines; the 64 and 128-byte
// rows pass it unchanged.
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
    // Each run gets a new Simulator, so both start from the same state of the seed rather than
    // continuing one sequence.
    const Capture first = Simulator(scenario, options).run();
    const Capture second = Simulator(scenario, options).run();
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i)
        ASSERT_EQ(first.frames[i].bytes, second.frames[i].bytes) << i;
    options.seed = 8;
    const Capture other = Simulator(scenario, options).run();
    // Frame 0 comes before any finger lands, so the difference is due to the seed alone.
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
    // Rounding keeps a product that falls just under a whole number from losing a frame.
    EXPECT_EQ(sim.frameCount(), static_cast<int>(std::lround(scenario.durationS * 80.0)));
    CaptureFrame f0, f1;
    ASSERT_TRUE(sim.next(&f0));
    ASSERT_TRUE(sim.next(&f1));
    // At 80 Hz the frames are 1/80 s apart, which is 12500 microseconds.
    EXPECT_EQ(f1.timestampUs - f0.timestampUs, 12500);
}

TEST(Simulator, ReadingsWrapAtEightBits) {
    SimulatorOptions o = quiet("identity", {64, 20, 24});
    // Equal limits give every sample the same baseline, close enough to 255 for a finger to push
    // it over.
    o.baselineMinCounts = 250.0;
    o.baselineMaxCounts = 250.0;
    // Line A has 40 samples, so 20/39 puts the finger exactly on sample 20, where the bump has its
    // full height of 40 counts. On line B 0.5 falls between samples 11 and 12, so only line A is
    // checked.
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
    // Each case starts from the defaults and makes its own change. It counts as rejected only if
    // validate() also leaves a message. The function pointer accepts the lambdas below because
    // they capture nothing.
    auto invalid = [](void (*change)(SimulatorOptions&)) {
        SimulatorOptions o;
        change(o);
        std::string error;
        const bool ok = Simulator::validate(o, &error);
        return !ok && !error.empty();
    };
    // Valid options may be checked without a place for the message.
    EXPECT_TRUE(Simulator::validate(SimulatorOptions{}, nullptr));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.rateHz = 0.0; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.noiseCounts = -1.0; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.frame.frameSize = 8; }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.frame.frameSize = 257; }));
    // The two splits together take 70 bytes, more than the default 64-byte frame has.
    EXPECT_TRUE(invalid([](SimulatorOptions& o) {
        o.frame.split0 = 40;
        o.frame.split1 = 30;
    }));
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.fingerWidth = 0.0; }));
    // Comparisons with NaN are false, so a range check written as "below the minimum or above the
    // maximum" would let it through.
    EXPECT_TRUE(invalid([](SimulatorOptions& o) { o.driftPerMinute = NAN; }));
}

TEST(Scenario, SampleRampsInAndOutAroundTheContact) {
    Scenario s;
    // Contact lasts from 1.0 to 2.0 s and the path covers the same time, so 1.5 s is halfway:
    // (0.5, 0.25).
    s.fingers.push_back(
        {Stroke{1.0, 2.0, Scenario::line({0.0, 0.0}, {1.0, 0.5}, 1.0, 2.0), 1.0, 0.5}});
    EXPECT_FALSE(s.sample(0, 0.99, 0.02).down);
    EXPECT_EQ(s.sample(0, 0.99, 0.02).level, 0.0);
    EXPECT_TRUE(s.sample(0, 1.0, 0.02).down);
    // 0.01 s into a ramp of 0.02 s is half the level.
    EXPECT_NEAR(s.sample(0, 1.01, 0.02).level, 0.5, 1e-9);
    EXPECT_NEAR(s.sample(0, 1.5, 0.02).position.x, 0.5, 1e-12);
    EXPECT_NEAR(s.sample(0, 1.5, 0.02).position.y, 0.25, 1e-12);
    EXPECT_EQ(s.sample(0, 1.5, 0.02).strengthB, 0.5);
    // After the lift the level falls over the same ramp while down is already false, so the signal
    // outlasts the contact.
    const FingerSample lifted = s.sample(0, 2.01, 0.02);
    EXPECT_FALSE(lifted.down);
    EXPECT_NEAR(lifted.level, 0.5, 1e-9);
    EXPECT_NEAR(lifted.position.x, 1.0, 1e-12);  // held where it left
    EXPECT_EQ(s.sample(0, 3.0, 0.02).level, 0.0);
    EXPECT_FALSE(s.sample(1, 1.5, 0.02).down);  // no such finger
}

TEST(ScenarioLibrary, EveryScenarioSettlesFirstAndKeepsItsStrokesApart) {
    // The battery's scenarios too: all of them are known to find().
    const std::vector<std::string> names = ScenarioLibrary::allNames();
    // These names must be present; the library may list others as well.
    for (const char* required : {"tap", "hold", "drag", "circle", "two-held", "pinch", "ghost",
                                 "crossing", "calibration", "demo"})
        EXPECT_NE(std::find(names.begin(), names.end(), required), names.end()) << required;
    for (const std::string& name : names) {
        Scenario s;
        ASSERT_TRUE(ScenarioLibrary::find(name, &s)) << name;
        EXPECT_EQ(s.name, name);
        // Only the idle screen's scenario has no finger: its events come
        // from the sensor, after the settle too.
        if (name == "idle-events") {
            EXPECT_TRUE(s.fingers.empty());
            EXPECT_FALSE(s.events.steps.empty());
            for (const AmbientStep& step : s.events.steps)
                EXPECT_GE(step.tS, ScenarioLibrary::kSettleS);
        } else {
            ASSERT_FALSE(s.fingers.empty()) << name;
        }
        for (const auto& strokes : s.fingers) {
            // Starting at the settle time lets one comparison cover two rules: the first stroke
            // waits for the settle, and each later one starts no earlier than the previous lift.
            // Other fingers may overlap, as each has its own lastUp.
            double lastUp = ScenarioLibrary::kSettleS;
            for (const Stroke& stroke : strokes) {
                EXPECT_GE(stroke.downS, lastUp) << name;
                EXPECT_GT(stroke.upS, stroke.downS) << name;
                // The lift has to come before the end, or the scenario would stop with the finger
                // still down.
                EXPECT_LT(stroke.upS, s.durationS) << name;
                lastUp = stroke.upS;
                // The path is a function of time, so it is checked at points 0.05 s apart, about
                // 21 for a stroke of one second.
                for (double t = stroke.downS; t <= stroke.upS; t += 0.05) {
                    const ScreenPoint p = stroke.path(t);
                    EXPECT_TRUE(p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0)
                        << name << " at " << t;
                }
            }
        }
    }
    // An unknown name is refused even without a place for the result.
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
    // Comparing across the fingers matters as well: matching by strength must join line A of the
    // first finger with line B of the second, a point where neither finger is.
    EXPECT_GT(one.strengthA, two.strengthA);
    EXPECT_LT(one.strengthB, two.strengthB);
}

namespace {

// A finger held at screen (0.5, 0.5) from the start; 64-byte frames, where
// sample i < 20 of line A is frame byte i and line B starts at byte 20.
Scenario heldFor(double durationS) {
    Scenario s;
    s.name = "test";
    s.durationS = durationS;
    // The stroke spans the whole scenario, so tests that need a finger-free run clear the fingers.
    s.fingers.push_back({Stroke{0.0, durationS, Scenario::still({0.5, 0.5}), 1.0, 1.0}});
    return s;
}

std::vector<CaptureFrame> framesOf(const Scenario& s, const SimulatorOptions& o) {
    // Every call builds a new simulator, so runs with the same seed draw the same noise and can be
    // compared byte by byte.
    return Simulator(s, o).run().frames;
}

int lineASample(double a, const SimulatorOptions& o) {
    // Position 0.5 on 40 samples is 19.5, which lround takes away from zero to sample 20.
    return static_cast<int>(std::lround(a * (o.frame.lineALength() - 1)));
}

}  // namespace

TEST(SimulatorEffects, AGlitchFlipsExactlyTheNamedBitsOfOneFrame) {
    SimulatorOptions plain;
    SimulatorOptions glitched;
    // At 100 Hz, 0.3 s is frame 30, and sample 7 of line A is byte 7. The mask 0x81 flips the
    // highest and the lowest bit.
    glitched.effects.events.glitches = {Glitch{0.3, kLineA, 7, 0x81}};
    const std::vector<CaptureFrame> a = framesOf(heldFor(1.0), plain);
    const std::vector<CaptureFrame> b = framesOf(heldFor(1.0), glitched);
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (std::size_t f = 0; f < a.size(); ++f) {
        for (std::size_t i = 0; i < a[f].bytes.size(); ++i) {
            if (a[f].bytes[i] == b[f].bytes[i]) continue;
            ++changed;
            EXPECT_EQ(f, 30u);
            EXPECT_EQ(i, 7u);
            // The noise is the same in both runs, so the exclusive or leaves just the flipped
            // bits.
            EXPECT_EQ(a[f].bytes[i] ^ b[f].bytes[i], 0x81);
        }
    }
    // Without this count, a glitch that never happened would pass the loop.
    EXPECT_EQ(changed, 1);
}

TEST(SimulatorEffects, AStuckSampleReadsItsValueInEveryFrame) {
    SimulatorOptions o;
    o.effects.faults = {SampleFault{SampleFault::Kind::Stuck, kLineB, 4, 255}};
    const std::vector<CaptureFrame> frames = framesOf(heldFor(0.5), o);
    ASSERT_FALSE(frames.empty());
    // Line B starts at byte 20, so its sample 4 is byte 24. Noise, drift and the finger must not
    // show there.
    for (const CaptureFrame& f : frames) EXPECT_EQ(f.bytes[20 + 4], 255);
}

TEST(SimulatorEffects, ADeadSampleUnderTheFingerReadsAsIfNoFingerWereThere) {
    // The noise draws do not depend on the fingers, so a finger-free run with
    // the same seed gives each sample's untouched reading.
    SimulatorOptions o;
    const int under = lineASample(0.5, o);
    o.effects.faults = {SampleFault{SampleFault::Kind::Dead, kLineA, under, 0}};
    Scenario empty = heldFor(0.5);
    empty.fingers.clear();
    const std::vector<CaptureFrame> touched = framesOf(heldFor(0.5), o);
    const std::vector<CaptureFrame> untouched = framesOf(empty, o);
    ASSERT_EQ(touched.size(), untouched.size());
    std::vector<int> ta, tb, ua, ub;
    // Sample 20 of line A is byte 63, not byte 20, so the bytes have to be split into lines before
    // indexing.
    splitLines(o.frame, touched.back().bytes, &ta, &tb);
    splitLines(o.frame, untouched.back().bytes, &ua, &ub);
    EXPECT_EQ(ta[under], ua[under]);
    // The finger's centre at 19.5 lies as near to sample 19 as to sample 20, so the neighbour must
    // still show it. That limits the fault to the named sample.
    EXPECT_NE(ta[under - 1], ua[under - 1]);
    EXPECT_NE(tb, ub);
}

TEST(SimulatorEffects, AnAmbientStepMovesTheNamedSamplesFromItsTimeOn) {
    SimulatorOptions plain;
    SimulatorOptions stepped;
    // The step adds 7 counts to samples 2 to 5, both included, from 0.2 s on, which is frame 20.
    stepped.effects.events.steps = {AmbientStep{0.2, 7.0, kLineA, 2, 5}};
    const std::vector<CaptureFrame> a = framesOf(heldFor(0.5), plain);
    const std::vector<CaptureFrame> b = framesOf(heldFor(0.5), stepped);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t f = 0; f < a.size(); ++f) {
        for (int i = 0; i < 64; ++i) {
            // Both runs share their noise, so the difference is the step alone, also where one of
            // the two readings has wrapped.
            const int rise = ((b[f].bytes[i] - a[f].bytes[i]) % 256 + 256) % 256;
            const bool moved = f >= 20 && i >= 2 && i <= 5;
            EXPECT_EQ(rise, moved ? 7 : 0) << "frame " << f << " byte " << i;
        }
    }
}

TEST(SimulatorEffects, ABurstAddsNoiseOfItsSigmaDuringItsTimeOnly) {
    SimulatorOptions plain;
    // With the ordinary noise off, the difference between the runs is just what the burst adds.
    plain.noiseCounts = 0.0;
    SimulatorOptions burst = plain;
    burst.effects.events.bursts = {InterferenceBurst{0.2, 0.3, 8.0}};
    const std::vector<CaptureFrame> a = framesOf(heldFor(1.0), plain);
    const std::vector<CaptureFrame> b = framesOf(heldFor(1.0), burst);
    double sum2 = 0.0;
    int n = 0;
    for (std::size_t f = 0; f < a.size(); ++f) {
        // A start of 0.2 s and a duration of 0.3 s cover frames 20 to 49, so 30 frames of 64 bytes
        // are counted.
        const bool inBurst = f >= 20 && f < 50;
        for (int i = 0; i < 64; ++i) {
            int d = ((b[f].bytes[i] - a[f].bytes[i]) % 256 + 256) % 256;
            // Noise goes both ways, so the wrapped difference is folded back to a signed one: 250
            // becomes -6. A sigma of 8 stays far inside the range of -128 to 127.
            if (d > 127) d -= 256;
            if (!inBurst) {
                EXPECT_EQ(d, 0) << "frame " << f;
            } else {
                sum2 += d * d;
                ++n;
            }
        }
    }
    ASSERT_EQ(n, 30 * 64);
    EXPECT_NEAR(std::sqrt(sum2 / n), 8.0, 0.8);  // 1920 draws: a few per cent; rounding adds 0.3
}

TEST(SimulatorEffects, JitterMovesOnlyTheTimestampsAndDropsOnlyRemoveFrames) {
    SimulatorOptions plain;
    SimulatorOptions late = plain;
    late.effects.jitterUs = 2000.0;
    SimulatorOptions lossy = plain;
    lossy.effects.dropRate = 0.2;
    const std::vector<CaptureFrame> a = framesOf(heldFor(4.0), plain);
    const std::vector<CaptureFrame> j = framesOf(heldFor(4.0), late);
    const std::vector<CaptureFrame> d = framesOf(heldFor(4.0), lossy);
    ASSERT_EQ(a.size(), j.size());
    double sum2 = 0.0;
    for (std::size_t f = 0; f < a.size(); ++f) {
        // Equal bytes show that jitter neither moves the time at which the signal is sampled nor
        // disturbs the noise draws.
        EXPECT_EQ(a[f].bytes, j[f].bytes);
        if (f > 0) {
            // However late a frame is, its timestamp must not fall before the previous one.
            EXPECT_GE(j[f].timestampUs, j[f - 1].timestampUs);
        }
        const double off = static_cast<double>(j[f].timestampUs - a[f].timestampUs);
        sum2 += off * off;
    }
    EXPECT_NEAR(std::sqrt(sum2 / a.size()), 2000.0, 300.0);  // 400 frames
    // Each frame that arrives is the plain frame of its time.
    EXPECT_GT(d.size(), a.size() * 7 / 10);
    // A drop rate of 0.2 should leave about 320 of 400 frames; the bounds allow 281 to 359.
    EXPECT_LT(d.size(), a.size() * 9 / 10);
    // The index only moves forward, so the kept frames must appear in the plain run's order. A
    // timestamp that the plain run does not have carries it to the end and fails the assertion.
    std::size_t f = 0;
    for (const CaptureFrame& kept : d) {
        while (f < a.size() && a[f].timestampUs != kept.timestampUs) ++f;
        ASSERT_LT(f, a.size());
        EXPECT_EQ(kept.bytes, a[f].bytes);
    }
}

TEST(SimulatorEffects, AStrokeMayBeWiderAndFlat) {
    // A palm: 12 samples wide, flat on top, on a line without noise.
    SimulatorOptions o = quiet("identity", FrameLayout{});
    Scenario palm = heldFor(0.1);
    palm.fingers[0][0].widthSamples = 12.0;
    palm.fingers[0][0].flatTop = true;
    Scenario finger = heldFor(0.1);
    Scenario empty = heldFor(0.1);
    empty.fingers.clear();
    // The frame is copied because the vector returned by framesOf is gone after this statement; a
    // reference to its last element would dangle.
    const CaptureFrame p = framesOf(palm, o).back();
    const CaptureFrame f = framesOf(finger, o).back();
    const CaptureFrame e = framesOf(empty, o).back();
    std::vector<int> pa, pb, fa, fb, ea, eb;
    splitLines(o.frame, p.bytes, &pa, &pb);
    splitLines(o.frame, f.bytes, &fa, &fb);
    splitLines(o.frame, e.bytes, &ea, &eb);
    // Counts the samples that rise by at least 36 of the 40 counts. A fall would wrap to a large
    // rise and be counted too, which is why the options come from quiet().
    auto raised = [&](const std::vector<int>& line, const std::vector<int>& base) {
        int n = 0;
        for (std::size_t i = 0; i < line.size(); ++i)
            n += ((line[i] - base[i]) % 256 + 256) % 256 >= 36;  // 90 % of full height
        return n;
    };
    // The centre lies between samples 19 and 20, so a normal finger may bring at most those two
    // near full height. The palm's flat top has to reach at least 8 of its 12 samples.
    EXPECT_LE(raised(fa, ea), 2);
    EXPECT_GE(raised(pa, ea), 8);
}

TEST(SimulatorEffects, HeaderNamesEveryEffectThatIsOn) {
    SimulatorOptions o;
    EXPECT_EQ(Simulator(heldFor(0.1), o).header().source.find("glitch"), std::string::npos);
    o.effects.digitise = Digitise::Clip;
    o.effects.events.glitches = {Glitch{1.5, kLineB, 3, 0x80}};
    o.effects.crosstalk = 0.05;
    const std::string source = Simulator(heldFor(0.1), o).header().source;
    // The glitch is written as time, line, sample and mask, the form parseGlitch reads, with the
    // mask 0x80 in decimal as 128.
    for (const char* text : {" digitise=clip", " glitch=1.5:B:3:128", " crosstalk=0.05"})
        EXPECT_NE(source.find(text), std::string::npos) << source;
}

TEST(SimulatorEffects, ValidateRejectsEffectsOffTheSensor) {
    const struct {
        // Serves both as the label of the case and as the text that the error message must
        // contain.
        const char* what;
        void (*set)(SensorEffects&);
    } cases[] = {
        {"crosstalk", [](SensorEffects& e) { e.crosstalk = 0.6; }},
        {"drop rate", [](SensorEffects& e) { e.dropRate = -0.1; }},
        {"jitter", [](SensorEffects& e) { e.jitterUs = 2e6; }},
        {"line A",
         [](SensorEffects& e) {
             // Line A has samples 0 to 39 in the default frame, so 40 is the first one outside it.
             e.faults = {{SampleFault::Kind::Dead, kLineA, 40, 0}};
         }},
        {"line B",
         [](SensorEffects& e) {
             // Line B has samples 0 to 23, so 24 is the first one outside it.
             e.events.glitches = {{1.0, kLineB, 24, 1}};
         }},
    };
    for (const auto& c : cases) {
        SimulatorOptions o;
        c.set(o.effects);
        std::string error;
        EXPECT_FALSE(Simulator::validate(o, &error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

TEST(SensorEffectsText, ParsersAcceptTheDocumentedFormsAndNothingElse) {
    Glitch g;
    // The mask may be hexadecimal or, as in the next text, decimal, and the line letter may be in
    // either case.
    ASSERT_TRUE(parseGlitch("5.2:A:20:0x80", &g, nullptr));
    EXPECT_EQ(g.tS, 5.2);
    EXPECT_EQ(g.line, kLineA);
    EXPECT_EQ(g.sample, 20);
    EXPECT_EQ(g.mask, 0x80);
    ASSERT_TRUE(parseGlitch("1:b:3:5", &g, nullptr));
    EXPECT_EQ(g.line, kLineB);
    EXPECT_EQ(g.mask, 5);
    AmbientStep s;
    ASSERT_TRUE(parseAmbientStep("6:-150", &s, nullptr));
    // When the text names no line, the step has -1 here instead of a line.
    EXPECT_EQ(s.line, -1);
    EXPECT_EQ(s.counts, -150.0);
    ASSERT_TRUE(parseAmbientStep("6:80:A:10-20", &s, nullptr));
    EXPECT_EQ(s.line, kLineA);
    EXPECT_EQ(s.first, 10);
    EXPECT_EQ(s.last, 20);
    SampleFault f;
    ASSERT_TRUE(parseStuckSample("B:5=255", &f, nullptr));
    EXPECT_EQ(f.kind, SampleFault::Kind::Stuck);
    EXPECT_EQ(f.value, 255);
    ASSERT_TRUE(parseDeadSample("A:0", &f, nullptr));
    EXPECT_EQ(f.kind, SampleFault::Kind::Dead);
    InterferenceBurst b;
    ASSERT_TRUE(parseBurst("5:0.1:8", &b, nullptr));
    EXPECT_EQ(b.durationS, 0.1);

    std::string error;
    // In order: no mask, an unknown line, a mask that flips nothing, a mask wider than eight bits,
    // a time that is no number, a negative time and a negative sample.
    for (const char* bad : {"5.2:A:20", "5.2:C:20:1", "5.2:A:20:0", "5.2:A:20:256", "x:A:1:1",
                            "-1:A:1:1", "5:A:-1:1"})
        EXPECT_FALSE(parseGlitch(bad, &g, &error)) << bad;
    // The fourth text has its range backwards, and the last asks for more counts than a step may
    // have.
    for (const char* bad : {"6", "6:x", "6:5:C", "6:5:A:20-10", "6:5000"})
        EXPECT_FALSE(parseAmbientStep(bad, &s, &error)) << bad;
    for (const char* bad : {"B:5", "B:5=256", "B=5"})
        EXPECT_FALSE(parseStuckSample(bad, &f, &error)) << bad;
    for (const char* bad : {"5", "A", "A:1:2"})
        EXPECT_FALSE(parseDeadSample(bad, &f, &error)) << bad;
    for (const char* bad : {"5:0.1", "5:-1:8", "5:1:200"})
        EXPECT_FALSE(parseBurst(bad, &b, &error)) << bad;
    // The message is the one left by the last failed call, so the burst loop has to stay the last
    // of the four.
    EXPECT_NE(error.find("START:DURATION:SIGMA"), std::string::npos) << error;
}
