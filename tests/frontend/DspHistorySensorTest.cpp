// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "DspHistorySensor.h"

namespace {

// Feeds the same reading count times.
void feed(DspHistorySensor& pixel, int reading, int count) {
    for (int k = 0; k < count; ++k) ASSERT_TRUE(pixel.Collect1(reading)) << reading;
}

TEST(DspHistorySensor, SymDiffFollowsTheEightBitWrap) {
    struct Case {
        int a, b, expected;
    };
    const Case cases[] = {
        {0, 129, -129},                                       // 127 modulo 256 lies above 126
        {126, 0, 126},                                        // largest positive difference
        {127, 0, -129}, {0, 126, -126},        {4, 250, 10},  // forwards through the wrap
        {250, 4, -10},  {5, 210, 51},          {0, 0, 0},    {255, 0, -1}, {0, 255, 1},
        {128, 0, -128}, {256 + 5, 256 + 3, 2},  // only the low 8 bits count
        {-1, 0, -1},                            // -1 reads as 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DspHistorySensor::SymDiff(c.a, c.b), c.expected) << c.a << " - " << c.b;
    }
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const int d = DspHistorySensor::SymDiff(a, b);
            ASSERT_GE(d, -129);
            ASSERT_LE(d, 126);
            ASSERT_EQ(((b + d) % 256 + 256) % 256, a) << a << " " << b;
        }
    }
}

TEST(DspHistorySensor, RunningValueFollowsReadingsThroughTheWrap) {
    DspHistorySensor pixel;
    const int readings[] = {200, 210, 5};
    const int running[] = {0, 10, 61};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(pixel.Collect1(readings[k]));
        EXPECT_EQ(pixel.GetRunningValue(), running[k]) << k;
    }
    // The first reading only sets the starting point.
    EXPECT_EQ(pixel.GetPeriodCount(), 2);
}

TEST(DspHistorySensor, StepsBeyond120AreRejectedWithoutChange) {
    struct Case {
        int from, to;
        bool accepted;
    };
    const Case cases[] = {
        {0, 120, true},    // +120
        {120, 0, true},    // -120
        {200, 64, true},   // +120 through the wrap
        {0, 121, false},   // +121
        {121, 0, false},   // -121
        {10, 140, false},  // 130 reads as -126
        {0, 127, false},   // 127 reads as -129
    };
    for (const Case& c : cases) {
        DspHistorySensor pixel;
        ASSERT_TRUE(pixel.Collect1(c.from));
        EXPECT_EQ(pixel.Collect1(c.to), c.accepted) << c.from << " -> " << c.to;
        if (c.accepted) {
            EXPECT_EQ(pixel.GetRunningValue(), DspHistorySensor::SymDiff(c.to, c.from));
            EXPECT_EQ(pixel.GetPeriodCount(), 1);
        } else {
            EXPECT_EQ(pixel.GetRunningValue(), 0);
            EXPECT_EQ(pixel.GetPeriodCount(), 0);
            // The last reading is still the old one: a step from it is measured.
            ASSERT_TRUE(pixel.Collect1(c.from + 1));
            EXPECT_EQ(pixel.GetRunningValue(), 1);
        }
    }
}

TEST(DspHistorySensor, PeriodNeedsMoreThanFourSamples) {
    DspHistorySensor four;
    feed(four, 100, 5);  // the first reading does not count: four samples
    ASSERT_EQ(four.GetPeriodCount(), 4);
    four.Update();
    EXPECT_EQ(four.GetEntries(), 0);
    EXPECT_EQ(four.GetPeriodCount(), 0);

    DspHistorySensor five;
    feed(five, 100, 6);
    five.Update();
    EXPECT_EQ(five.GetEntries(), 1);
}

TEST(DspHistorySensor, MeanTruncatesTowardZero) {
    DspHistorySensor pixel;
    ASSERT_TRUE(pixel.Collect1(100));
    // Running values -1, -1, -1, -1, -2 sum to -6 over 5: -1.2 truncates to -1.
    feed(pixel, 99, 4);
    feed(pixel, 98, 1);
    pixel.Update();
    ASSERT_EQ(pixel.GetEntries(), 1);
    EXPECT_EQ(pixel.GetMean(0), -1);
}

TEST(DspHistorySensor, BaselineIsTheSmallestOfTheLastThirtyMeans) {
    DspHistorySensor pixel;
    ASSERT_TRUE(pixel.Collect1(100));
    // Period k holds running value k throughout, so its mean is k.
    for (int k = 1; k <= 85; ++k) {
        feed(pixel, 100 + k, 5);
        pixel.Update();
        const int entries =
            k < DspHistorySensor::kRingCapacity ? k : DspHistorySensor::kRingCapacity;
        ASSERT_EQ(pixel.GetEntries(), entries) << k;
        ASSERT_EQ(pixel.GetMean(0), k - entries + 1) << k;
        ASSERT_EQ(pixel.GetMean(entries - 1), k) << k;
        // One mean is not enough for a baseline.
        ASSERT_EQ(pixel.IsBaselineValid(), k >= 2) << k;
        ASSERT_EQ(pixel.GetBaseline(), k >= 2 ? k - entries + 1 : 0) << k;
        ASSERT_EQ(pixel.Read(), k >= 2 ? k - pixel.GetBaseline() : 0) << k;
    }
}

TEST(DspHistorySensor, ThirtyFirstPollDropsTheOldestMean) {
    DspHistorySensor pixel;
    ASSERT_TRUE(pixel.Collect1(100));
    feed(pixel, 50, 5);  // the first period has the lowest mean, -50
    pixel.Update();
    for (int k = 2; k <= 30; ++k) {
        feed(pixel, 100 + k, 5);
        pixel.Update();
    }
    EXPECT_EQ(pixel.GetEntries(), 30);
    EXPECT_EQ(pixel.GetBaseline(), -50);

    feed(pixel, 131, 5);
    pixel.Update();
    EXPECT_EQ(pixel.GetEntries(), 30);
    EXPECT_EQ(pixel.GetMean(0), 2);
    EXPECT_EQ(pixel.GetMean(29), 31);
    EXPECT_EQ(pixel.GetBaseline(), 2);
}

TEST(DspHistorySensor, ShortPeriodsStillRebuildTheBaselineFromStoredMeans) {
    DspHistorySensor pixel;
    ASSERT_TRUE(pixel.Collect1(100));
    feed(pixel, 110, 5);
    pixel.Update();
    feed(pixel, 105, 5);
    pixel.Update();
    ASSERT_EQ(pixel.GetBaseline(), 5);
    feed(pixel, 104, 2);  // too few samples: no mean, same baseline
    pixel.Update();
    EXPECT_EQ(pixel.GetEntries(), 2);
    EXPECT_TRUE(pixel.IsBaselineValid());
    EXPECT_EQ(pixel.GetBaseline(), 5);
    EXPECT_EQ(pixel.Read(), -1);  // below the baseline reads negative
}

TEST(DspHistorySensor, ClearRestartsThePixel) {
    DspHistorySensor pixel;
    ASSERT_TRUE(pixel.Collect1(100));
    for (int k = 0; k < 3; ++k) {
        feed(pixel, 120, 5);
        pixel.Update();
    }
    ASSERT_TRUE(pixel.IsBaselineValid());
    pixel.Clear();
    EXPECT_TRUE(pixel.IsFirstSamplePending());
    EXPECT_EQ(pixel.GetEntries(), 0);
    EXPECT_FALSE(pixel.IsBaselineValid());
    EXPECT_EQ(pixel.Read(), 0);
    // A reading that would have been a broken step is now a new start.
    EXPECT_TRUE(pixel.Collect1(250));
    EXPECT_EQ(pixel.GetRunningValue(), 0);
    // The ring keeps its capacity after a clear.
    for (int k = 1; k <= 31; ++k) {
        feed(pixel, 250, 5);
        pixel.Update();
    }
    EXPECT_EQ(pixel.GetEntries(), 30);
}

}  // namespace

namespace {

// A pixel rising by the largest accepted step on every frame, with a slow
// poll every 200 frames, for more frames than the int range allows: the
// running value stops at INT_MAX instead of overflowing, reads stay
// defined, and the first fall counts from there.
TEST(DspHistorySensor, SteadilyRisingPixelSaturatesInsteadOfOverflowing) {
    DspHistorySensor pixel;
    int reading = 0;
    ASSERT_TRUE(pixel.Collect1(reading));
    constexpr long kFrames = INT_MAX / DspHistorySensor::kMaxStep + 1000;
    long rejected = 0;
    for (long k = 0; k < kFrames; ++k) {
        reading = (reading + DspHistorySensor::kMaxStep) & 255;
        if (!pixel.Collect1(reading)) ++rejected;
        if (k % 200 == 199) pixel.Update();
    }
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(pixel.GetRunningValue(), INT_MAX);
    EXPECT_GE(pixel.Read(), 0);
    ASSERT_TRUE(pixel.Collect1((reading - 100) & 255));
    EXPECT_EQ(pixel.GetRunningValue(), INT_MAX - 100);
}

// The robust path steps its pixels with the jump it measured: up to the int
// range and back, it must read what Collect1 and Read() give.
TEST(DspHistorySensor, TakeStepAndReadMatchCollect1ThroughSaturation) {
    DspHistorySensor plain;
    DspHistorySensor stepped;
    int reading = 0;
    ASSERT_TRUE(plain.Collect1(reading));
    ASSERT_TRUE(stepped.Collect1(reading));
    constexpr long kFrames = INT_MAX / DspHistorySensor::kMaxStep + 1000;
    long mismatches = 0;
    auto step = [&](int next) {
        const int jump = DspHistorySensor::SymDiff(next, reading);
        reading = next;
        if (!plain.Collect1(reading)) ++mismatches;
        const int value = stepped.TakeStepAndRead(reading, jump);
        if (value != plain.Read() || stepped.GetRunningValue() != plain.GetRunningValue())
            ++mismatches;
    };
    for (long k = 0; k < kFrames; ++k) {
        step((reading + DspHistorySensor::kMaxStep) & 255);
        if (k % 200 == 199) {
            plain.Update();
            stepped.Update();
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(stepped.GetRunningValue(), INT_MAX);
    step((reading - 100) & 255);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(stepped.GetRunningValue(), INT_MAX - 100);
}

// The line pass against its plain form over states that take each of its
// branches: no baseline, baselines beside and beyond +-2^30 and at the int
// range's ends (the reading saturates), running values about to saturate
// either way, a running value and a baseline near +-2^30 on opposite sides
// (the reading saturates though neither is beyond); steps within and beyond the watch, through the
// wrap, from samples with bits above the low byte; lines of 1 to 128 pixels.
TEST(DspHistorySensor, LinePassMatchesThePlainForm) {
    std::vector<DspHistorySensor> kinds;
    DspHistorySensor fresh;
    ASSERT_TRUE(fresh.Collect1(40));
    ASSERT_TRUE(fresh.Collect1(41));
    kinds.push_back(fresh);  // no baseline yet
    DspHistorySensor settled = fresh;
    for (int poll = 0; poll < 3; ++poll) {
        feed(settled, 45 + poll, 6);
        settled.Update();
    }
    ASSERT_TRUE(settled.IsBaselineValid());
    kinds.push_back(settled);
    const int nearLimit = 1 << 30;
    for (const long long baseline :
         {-(nearLimit + 1LL), -static_cast<long long>(nearLimit), nearLimit - 1LL,
          static_cast<long long>(nearLimit), INT_MIN + 20LL, INT_MAX - 20LL}) {
        DspHistorySensor shifted = settled;
        shifted.ShiftMeans(static_cast<int>(baseline - settled.GetBaseline()));
        kinds.push_back(shifted);
    }
    for (const int direction : {1, -1}) {
        DspHistorySensor far = settled;
        while (far.GetRunningValue() < INT_MAX - 100 && far.GetRunningValue() > INT_MIN + 100)
            far.TakeStep(far.GetLastReading(), 120 * direction);
        kinds.push_back(far);
    }
    // A running value and a baseline each just inside +-2^30 but on opposite
    // sides: their difference, the reading, lies at the int range's end, and
    // most steps away from the baseline take it beyond (it saturates).
    for (const int direction : {1, -1}) {
        DspHistorySensor apart = settled;
        const long long target = direction > 0 ? nearLimit - 8LL : -(nearLimit - 8LL);
        while (direction * (target - apart.GetRunningValue()) > 120)
            apart.TakeStep(apart.GetLastReading(), 120 * direction);
        apart.TakeStep(apart.GetLastReading(), static_cast<int>(target - apart.GetRunningValue()));
        const long long baseline =
            direction > 0 ? -static_cast<long long>(nearLimit) : nearLimit - 1LL;
        apart.ShiftMeans(static_cast<int>(baseline - apart.GetBaseline()));
        ASSERT_EQ(apart.GetBaseline(), baseline);
        // Within 9 counts of the int range: most steps away saturate.
        ASSERT_EQ(apart.Read(), direction > 0 ? INT_MAX - 7 : INT_MIN + 9);
        kinds.push_back(apart);
    }
    std::mt19937 random(17);
    auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    for (const int watch : {-3, 0, 1, 13, 40, 126, 129, 1000}) {
        for (int n = 1; n <= 128; ++n) {
            std::vector<DspHistorySensor> plain;
            std::vector<int> samples;
            for (int i = 0; i < n; ++i) {
                DspHistorySensor pixel = kinds[pick(0, static_cast<int>(kinds.size()) - 1)];
                pixel.TakeAsOffset(pick(0, 255));
                plain.push_back(pixel);
                // Mostly small steps, now and then any byte, bits above it.
                const int step = pick(0, 7) == 0 ? pick(-300, 300) : pick(-20, 20);
                samples.push_back(pixel.GetLastReading() + step + 256 * pick(-1, 1));
            }
            std::vector<DspHistorySensor> vector = plain;
            std::vector<int> plainSteps(n, -7), vectorSteps(n, -7);
            std::vector<int> plainValues(n, -7), vectorValues(n, -7);
            std::vector<int> plainOthers(n, -7), vectorOthers(n, -7);
            const int plainListed = DspHistorySensor::StepWithinPlain(
                plain.data(), n, samples.data(), watch, plainSteps.data(), plainValues.data(),
                plainOthers.data());
            const int vectorListed = DspHistorySensor::StepWithin(
                vector.data(), n, samples.data(), watch, vectorSteps.data(), vectorValues.data(),
                vectorOthers.data());
            ASSERT_EQ(vectorListed, plainListed) << "n " << n << " watch " << watch;
            ASSERT_EQ(vectorSteps, plainSteps) << "n " << n << " watch " << watch;
            ASSERT_EQ(vectorValues, plainValues) << "n " << n << " watch " << watch;
            ASSERT_EQ(vectorOthers, plainOthers) << "n " << n << " watch " << watch;
            for (int i = 0; i < n; ++i) {
                const DspHistorySensor& a = plain[i];
                const DspHistorySensor& b = vector[i];
                ASSERT_EQ(b.GetLastReading(), a.GetLastReading()) << i;
                ASSERT_EQ(b.GetRunningValue(), a.GetRunningValue()) << i;
                ASSERT_EQ(b.GetPeriodSum(), a.GetPeriodSum()) << i;
                ASSERT_EQ(b.GetPeriodCount(), a.GetPeriodCount()) << i;
                ASSERT_EQ(b.IsBaselineValid(), a.IsBaselineValid()) << i;
                ASSERT_EQ(b.GetBaseline(), a.GetBaseline()) << i;
                ASSERT_EQ(b.Read(), a.Read()) << i;
            }
        }
    }
}

// The plain form by hand: a step within the watch is taken as
// TakeStepAndRead takes it, one beyond it leaves the pixel as it was.
TEST(DspHistorySensor, LinePassTakesOnlyStepsWithinTheWatch) {
    DspHistorySensor pixels[3];
    for (DspHistorySensor& pixel : pixels) {
        for (int poll = 0; poll < 3; ++poll) {
            feed(pixel, 100, 6);
            pixel.Update();
        }
    }
    const int samples[3] = {110, 100 - 11 + 256, 250};  // +10, -11, +150 read as -106
    int steps[3] = {};
    int values[3] = {-1, -1, -1};
    int others[3] = {-1, -1, -1};
    const DspHistorySensor before = pixels[1];
    EXPECT_EQ(DspHistorySensor::StepWithinPlain(pixels, 3, samples, 10, steps, values, others), 2);
    EXPECT_EQ(steps[0], 10);
    EXPECT_EQ(steps[1], -11);
    EXPECT_EQ(steps[2], -106);
    EXPECT_EQ(others[0], 1);
    EXPECT_EQ(others[1], 2);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(pixels[0].GetLastReading(), 110);
    EXPECT_EQ(pixels[0].GetPeriodCount(), 1);
    EXPECT_EQ(values[1], -1);  // untouched, as is the pixel
    EXPECT_EQ(pixels[1].GetLastReading(), before.GetLastReading());
    EXPECT_EQ(pixels[1].GetRunningValue(), before.GetRunningValue());
    EXPECT_EQ(pixels[1].GetPeriodCount(), before.GetPeriodCount());
}

}  // namespace
