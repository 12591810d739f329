// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OneEuroFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "FakeClock.h"
#include "Memory.h"
#include "PointerSmoother.h"

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

TEST(OneEuroFilter, AlphaIsTheFirstOrderSmoothingFactor) {
    struct Case {
        double cutoff, period, alpha;
    };
    // alpha = 1 / (1 + 1 / (2 pi fc T)).
    const Case cases[] = {
        {1.0, 0.01, 1.0 / (1.0 + 1.0 / (2.0 * kPi * 0.01))},
        {0.25, 0.01, 0.015465039},
        {10.0, 0.01, 0.385869545},
        {1.0 / (2.0 * kPi), 1.0, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(OneEuroFilter::Alpha(c.cutoff, c.period), c.alpha, 1e-9) << c.cutoff;
    }
}

TEST(OneEuroFilter, FollowsTheFormulaSampleBySample) {
    struct Case {
        double minCutoff, beta, derivativeCutoff, period;
    };
    const Case cases[] = {{0.25, 25.0, 1.0, 0.01}, {1.0, 0.0, 1.0, 0.02}, {0.5, 200.0, 3.0, 0.005}};
    const double xs[] = {0.30, 0.31, 0.33, 0.36, 0.36, 0.35};
    const double ys[] = {0.60, 0.60, 0.59, 0.57, 0.56, 0.56};
    for (const Case& c : cases) {
        OneEuroFilter filter;
        filter.Configure(c.minCutoff, c.beta, c.derivativeCutoff);
        // The plain form of the filter.
        double fx = 0.0, fy = 0.0, vx = 0.0, vy = 0.0, speed = 0.0;
        double px = 0.0, py = 0.0;  // previous raw sample
        for (int i = 0; i < 6; ++i) {
            double x = xs[i];
            double y = ys[i];
            filter.Filter(c.period, x, y);
            if (i == 0) {
                fx = xs[0];
                fy = ys[0];
            } else {
                const double fc = c.minCutoff + c.beta * speed;  // speed before this sample
                const double d = 1.0 / (1.0 + 1.0 / (2.0 * kPi * c.derivativeCutoff * c.period));
                vx = d * (xs[i] - px) / c.period + (1.0 - d) * vx;
                vy = d * (ys[i] - py) / c.period + (1.0 - d) * vy;
                speed = std::hypot(vx, vy);
                const double a = std::max(1.0 / (1.0 + 1.0 / (2.0 * kPi * fc * c.period)),
                                          1.0 / (i + 1));  // a running mean at first
                fx = a * xs[i] + (1.0 - a) * fx;
                fy = a * ys[i] + (1.0 - a) * fy;
            }
            px = xs[i];
            py = ys[i];
            EXPECT_NEAR(x, fx, 1e-12) << "sample " << i;
            EXPECT_NEAR(y, fy, 1e-12) << "sample " << i;
            EXPECT_NEAR(filter.Speed(), speed, 1e-9) << "sample " << i;
        }
    }
}

TEST(OneEuroFilter, LagsLessTheFasterThePointerMoves) {
    // On a steady move at v units per second the speed estimate settles on
    // v, and the discrete filter then lags by (1 - alpha) / alpha samples:
    // exactly 1 / (2 pi fc) seconds, with fc = minCutoff + beta v.
    struct Case {
        double speed, cutoff;
    };
    const Case cases[] = {{0.1, 0.25 + 25.0 * 0.1}, {0.45, 0.25 + 25.0 * 0.45}, {0.0001, 0.2525}};
    for (const Case& c : cases) {
        OneEuroFilter filter;
        filter.Configure(0.25, 25.0, 1.0);
        double x = 0.0;
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
            x = c.speed * 0.01 * i;
            double y = 0.5;
            filter.Filter(0.01, x, y);
        }
        const double lagS = (c.speed * 0.01 * (n - 1) - x) / c.speed;
        EXPECT_NEAR(filter.Speed(), c.speed, 1e-9 + 1e-6 * c.speed);
        EXPECT_NEAR(lagS, 1.0 / (2.0 * kPi * c.cutoff), 1e-3) << c.speed;
    }
}

TEST(OneEuroFilter, ARestingNoisyPointKeepsTheCutoffLow) {
    // A point that only jitters has no velocity: filtered with its sign the
    // steps cancel, where their lengths would add up to a speed of about
    // the step over the period.
    OneEuroFilter filter;
    filter.Configure(0.25, 40.0, 0.4);
    const double step = 0.004;  // sensor units, about 1 mm
    for (int i = 0; i < 500; ++i) {
        double x = 0.5 + (i % 2 == 0 ? step : -step);
        double y = 0.5 + (i % 4 < 2 ? step : -step);
        filter.Filter(0.01, x, y);
        if (i > 100) {
            EXPECT_LT(filter.Speed(), 0.05 * step / 0.01) << i;
            EXPECT_LT(std::fabs(x - 0.5), 0.1 * step) << i;
        }
    }
}

TEST(OneEuroFilter, AOneFrameOutlierPassesAtTheRestingCutoff) {
    OneEuroFilter filter;
    filter.Configure(0.25, 40.0, 0.4);
    double x = 0.5, y = 0.5;
    for (int i = 0; i < 2000; ++i) {
        x = 0.5;
        y = 0.5;
        filter.Filter(0.01, x, y);
    }
    x = 0.52;
    y = 0.5;
    filter.Filter(0.01, x, y);
    EXPECT_NEAR(x, 0.5 + OneEuroFilter::Alpha(0.25, 0.01) * 0.02, 1e-9);
    EXPECT_GT(filter.Speed(), 0.0) << "the next sample's cutoff rises";
}

TEST(OneEuroFilter, AFreshTouchStartsAsARunningMean) {
    // Until the low-pass filter remembers more than the mean of the samples
    // so far (1 / n below alpha), each output is that mean.
    OneEuroFilter filter;
    filter.Configure(0.25, 0.0, 1.0);
    const double alpha = OneEuroFilter::Alpha(0.25, 0.01);
    const double xs[] = {0.40, 0.43, 0.38, 0.41, 0.42, 0.37, 0.40, 0.39};
    double sum = 0.0;
    for (int i = 0; i < 8; ++i) {
        double x = xs[i];
        double y = 0.5;
        filter.Filter(0.01, x, y);
        sum += xs[i];
        ASSERT_GT(1.0 / (i + 1), alpha);
        EXPECT_NEAR(x, sum / (i + 1), 1e-12) << "sample " << i;
    }
}

TEST(OneEuroFilter, PassesTheFirstSampleAfterAReset) {
    OneEuroFilter filter;
    filter.Configure(0.25, 25.0, 1.0);
    double x = 0.2, y = 0.2;
    filter.Filter(0.01, x, y);
    x = 0.8;
    y = 0.8;
    filter.Filter(0.01, x, y);
    EXPECT_LT(x, 0.8);
    filter.Reset();
    x = 0.7;
    y = 0.1;
    filter.Filter(0.01, x, y);
    EXPECT_EQ(x, 0.7);
    EXPECT_EQ(y, 0.1);
    EXPECT_EQ(filter.Speed(), 0.0);
}

// x alternating by +-e about a line: every second difference is +-4e, so
// the noise estimate is 4e / (0.6745 sqrt 6) exactly, whatever the line.
double alternating(int i, double e) {
    return i % 2 == 0 ? e : -e;
}
constexpr double kMedianToDeviation = 0.6744897501960817 * 2.449489742783178;

TEST(OneEuroFilter, EstimatesThePositionNoiseFromSecondDifferencesRobustly) {
    struct Case {
        const char* name;
        int samples;     // inputs after construction
        double noise;    // e of the alternating part, units
        double speed;    // of the line, units per second
        int spikeEvery;  // a jump of 0.05 units for one frame every so many inputs; 0 none
        double expected;
    };
    const double e = 0.001;
    const Case cases[] = {
        {"at rest", 200, 0.0, 0.0, 0, 0.0},
        {"steady motion", 200, 0.0, 0.3, 0, 0.0},
        {"white-like noise", 200, e, 0.0, 0, 4.0 * e / kMedianToDeviation},
        {"noise while moving", 200, e, 0.3, 0, 4.0 * e / kMedianToDeviation},
        // Each one-frame jump spoils three second differences: one in ten
        // inputs is 30 % of them, below the median.
        {"jumps do not widen it", 200, e, 0.0, 10, 4.0 * e / kMedianToDeviation},
        {"too few second differences", OneEuroFilter::kMinNoiseSamples + 1, e, 0.0, 0, 0.0},
        {"just enough", OneEuroFilter::kMinNoiseSamples + 2, e, 0.0, 0,
         4.0 * e / kMedianToDeviation},
    };
    for (const Case& c : cases) {
        OneEuroFilter filter;
        filter.Configure(0.25, 40.0, 0.4);
        for (int i = 0; i < c.samples; ++i) {
            double x = 0.4 + c.speed * 0.01 * i + alternating(i, c.noise);
            if (c.spikeEvery > 0 && i % c.spikeEvery == 5) x += 0.05;
            double y = 0.5;
            filter.Filter(0.01, x, y);
        }
        EXPECT_NEAR(filter.NoiseDeviation(), c.expected, 1e-9) << c.name;
    }
}

// The running median against the plain form: the last kNoiseSamples second
// differences since the latest reset, sorted afresh for every sample. Many
// ties (x on a grid of 1/64, so its second differences are exact and often
// equal or zero), a noise that grows tenfold and shrinks again (the newest
// value far above or below the one leaving), and resets that cut the run
// of second differences.
TEST(OneEuroFilter, TheNoiseMedianIsThePlainMedianOfTheLastSecondDifferences) {
    OneEuroFilter filter;
    filter.Configure(0.25, 40.0, 0.4);
    std::mt19937 random(18);
    std::uniform_int_distribution<int> grid(-3, 3);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<float> seenX, seenY;  // every second difference, in order
    double inputs[2][2] = {};         // the last two inputs since the reset: x, y
    int sinceReset = 0;
    for (int i = 0; i < 700; ++i) {
        if (i == 150 || i == 151 || i == 400) {
            filter.Reset();
            sinceReset = 0;
        }
        const double scale = i >= 250 && i < 330 ? 10.0 : 1.0;
        double x = 0.3 + scale * grid(random) / 64.0;
        double y = 0.6 + 0.001 * scale * gauss(random);
        if (sinceReset >= 2) {
            seenX.push_back(static_cast<float>(std::fabs(x - 2.0 * inputs[1][0] + inputs[0][0])));
            seenY.push_back(static_cast<float>(std::fabs(y - 2.0 * inputs[1][1] + inputs[0][1])));
        }
        inputs[0][0] = inputs[1][0];
        inputs[0][1] = inputs[1][1];
        inputs[1][0] = x;
        inputs[1][1] = y;
        ++sinceReset;
        filter.Filter(0.01, x, y);

        auto median = [](const std::vector<float>& seen) {
            const int n =
                std::min<int>(static_cast<int>(seen.size()), OneEuroFilter::kNoiseSamples);
            std::vector<float> last(seen.end() - n, seen.end());
            std::sort(last.begin(), last.end());
            if (n % 2 == 1) return static_cast<double>(last[n / 2]);
            return 0.5 * (static_cast<double>(last[n / 2 - 1]) + last[n / 2]);
        };
        const double expected =
            seenX.size() < static_cast<std::size_t>(OneEuroFilter::kMinNoiseSamples)
                ? 0.0
                : std::max(median(seenX), median(seenY)) / kMedianToDeviation;
        ASSERT_EQ(filter.NoiseDeviation(), expected) << "after input " << i;
    }
}

TEST(OneEuroFilter, KeepsTheNoiseEstimateOverAReset) {
    OneEuroFilter filter;
    filter.Configure(0.25, 40.0, 0.4);
    for (int i = 0; i < 100; ++i) {
        double x = 0.5;
        double y = 0.5 + alternating(i, 0.002);
        filter.Filter(0.01, x, y);
    }
    filter.Reset();
    // A touch elsewhere: its first samples make no second difference with
    // the last touch's, so the jump between them is not taken for noise.
    for (int i = 0; i < 3; ++i) {
        double x = 0.1;
        double y = 0.9;
        filter.Filter(0.01, x, y);
    }
    EXPECT_NEAR(filter.NoiseDeviation(), 4.0 * 0.002 / kMedianToDeviation, 1e-9);
}

TEST(OneEuroFilter, OpensTheCutoffOnlyForSpeedBeyondTheNoiseDeadBand) {
    // A steady move with alternating noise of known deviation s: the lag
    // settles at 1 / (2 pi fc), fc = minCutoff + beta max(v - 2 sd_v, 0),
    // sd_v = (d / T) sqrt(2 s^2 / (2 - d)), d = alpha(derivativeCutoff).
    const double minCutoff = 0.25, beta = 25.0, derivativeCutoff = 1.0, period = 0.01;
    const double e = 0.001;
    const double s = 4.0 * e / kMedianToDeviation;  // 0.0024214 units
    const double d = OneEuroFilter::Alpha(derivativeCutoff, period);
    const double band = 2.0 * (d / period) * std::sqrt(2.0 * s * s / (2.0 - d));
    ASSERT_NEAR(band, 0.02906, 1e-5);  // units per second
    struct Case {
        double speed, cutoff;
    };
    const Case cases[] = {
        {0.02, minCutoff},  // inside the band: the resting cutoff
        {0.1, minCutoff + beta * (0.1 - band)},
        {0.45, minCutoff + beta * (0.45 - band)},
    };
    for (const Case& c : cases) {
        OneEuroFilter filter;
        filter.Configure(minCutoff, beta, derivativeCutoff);
        const int n = 4000;
        double last[2] = {};
        for (int i = 0; i < n; ++i) {
            double x = c.speed * period * i + alternating(i, e);
            double y = 0.5;
            filter.Filter(period, x, y);
            last[i % 2] = x;
        }
        // The mean of the last two outputs cancels the alternation.
        const double lagS = (c.speed * period * (n - 1.5) - 0.5 * (last[0] + last[1])) / c.speed;
        EXPECT_NEAR(lagS, 1.0 / (2.0 * kPi * c.cutoff), 1e-3) << c.speed;
    }
}

// The smoother with smoothFilter 1: no window, no three-frame delay, the
// period measured from the slow polls.
class OneEuroSmootherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Memory* memory = Memory::getInstance();
        memory->smoothFilter = 1;
        memory->oneEuroMinCutoff = 1.0f;
        memory->oneEuroBeta = 0.0f;  // a plain first-order filter at 1 Hz
        memory->oneEuroDerivativeCutoff = 1.0f;
    }
    PointerAB const& push(int state, float a, float b) {
        PointerAB p;
        p.init(state, a, b);
        smoother.push(p);
        return smoother.GetSmoothed();
    }
    FakeClock clock;
    PointerSmoother smoother;
};

TEST_F(OneEuroSmootherTest, ReportsEveryTouchAtOnceWithItsState) {
    smoother.PollSlow();
    const PointerAB& first = push(1, 0.3f, 0.4f);
    EXPECT_EQ(first.state, 1);
    EXPECT_EQ(first.a, 0.3f);
    EXPECT_EQ(first.b, 0.4f);
    const PointerAB& second = push(2, 0.4f, 0.4f);
    EXPECT_EQ(second.state, 2);
    EXPECT_NEAR(second.a, 0.35, 1e-6) << "the mean of the first two";
    const PointerAB& lifted = push(0, 0.9f, 0.9f);
    EXPECT_EQ(lifted.state, 0);
    EXPECT_EQ(lifted.a, 0.9f);
    const PointerAB& again = push(2, 0.6f, 0.6f);
    EXPECT_EQ(again.a, 0.6f) << "a touch elsewhere restarts the filter";
}

// The filter's settings are the store's, which a host may write with any
// value: outside their ranges (0.01 to 100 Hz, 0 to 1000 Hz per unit per
// second, 0.01 to 100 Hz) they are limited to them, a NaN to the lower
// bound. Unlimited, a cutoff of 0 froze the point where the touch began, a
// negative one made the filter diverge and a NaN put NaN in every record.
TEST_F(OneEuroSmootherTest, SettingsOutsideTheirRangesAreLimitedToThem) {
    struct Case {
        float minCutoff, beta, derivativeCutoff;
        float limitedMinCutoff, limitedBeta, limitedDerivativeCutoff;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.01f, 0.0f, 1.0f},   {-3.0f, 0.0f, 1.0f, 0.01f, 0.0f, 1.0f},
        {nan, 0.0f, 1.0f, 0.01f, 0.0f, 1.0f},    {1e6f, 0.0f, 1.0f, 100.0f, 0.0f, 1.0f},
        {1.0f, nan, 1.0f, 1.0f, 0.0f, 1.0f},     {1.0f, -5.0f, 1.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 1e9f, 1.0f, 1.0f, 1000.0f, 1.0f}, {1.0f, 40.0f, nan, 1.0f, 40.0f, 0.01f},
        {1.0f, 40.0f, 0.0f, 1.0f, 40.0f, 0.01f}, {1.0f, 40.0f, 1e6f, 1.0f, 40.0f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.minCutoff << " " << c.beta << " " << c.derivativeCutoff);
        // The same input with the settings as written and as limited.
        float out[2][2] = {};
        for (int limited = 0; limited < 2; ++limited) {
            Memory* memory = Memory::getInstance();
            memory->oneEuroMinCutoff = limited ? c.limitedMinCutoff : c.minCutoff;
            memory->oneEuroBeta = limited ? c.limitedBeta : c.beta;
            memory->oneEuroDerivativeCutoff =
                limited ? c.limitedDerivativeCutoff : c.derivativeCutoff;
            PointerSmoother fresh;
            fresh.PollSlow();
            PointerAB p;
            for (int i = 0; i < 60; ++i) {
                p.init(2, 0.3f + 0.004f * static_cast<float>(i), 0.5f);
                fresh.push(p);
            }
            out[limited][0] = fresh.GetSmoothed().a;
            out[limited][1] = fresh.GetSmoothed().b;
        }
        EXPECT_EQ(out[0][0], out[1][0]);
        EXPECT_EQ(out[0][1], out[1][1]);
        EXPECT_TRUE(std::isfinite(out[0][0]) && out[0][0] > 0.3f && out[0][0] <= 0.54f)
            << out[0][0];
    }
}

TEST_F(OneEuroSmootherTest, BridgesATouchLostForAFewFramesWhereItWas) {
    smoother.PollSlow();
    struct Case {
        int framesLost;
        float backA;  // where the touch comes back
        bool continues;
    };
    const Case cases[] = {
        {1, 0.31f, true},
        {PointerSmoother::kBridgedFrames, 0.29f, true},
        {PointerSmoother::kBridgedFrames + 1, 0.31f, true},
        {PointerSmoother::kNearBridgedFrames, 0.29f, true},
        {PointerSmoother::kNearBridgedFrames + 1, 0.31f, false},
        {1, 0.3f + 2.0f * PointerSmoother::kBridgeRadius, false},
    };
    for (const Case& c : cases) {
        // Whatever came before is forgotten.
        for (int k = 0; k <= PointerSmoother::kNearBridgedFrames; ++k) push(0, 0.0f, 0.0f);
        push(2, 0.3f, 0.5f);
        push(2, 0.3f, 0.5f);
        for (int k = 0; k < c.framesLost; ++k) push(0, 0.9f, 0.9f);
        const PointerAB& back = push(2, c.backA, 0.5f);
        // Continued: the third sample of a running mean; restarted: the sample itself.
        const float expected = c.continues ? (0.6f + c.backA) / 3.0f : c.backA;
        EXPECT_NEAR(back.a, expected, 1e-6) << c.framesLost << " frames lost, back at " << c.backA;
    }
}

TEST_F(OneEuroSmootherTest, TakesTheFramePeriodFromTheSlowPolls) {
    Memory::getInstance()->framesPerPoll = 100;
    smoother.PollSlow();
    clock.advanceMs(2000);  // 100 frames in 2 s: 20 ms each
    smoother.PollSlow();
    // Past the running mean of the start (which restarts after the first
    // frames of the touch); the step stays within the spike guard's reach.
    for (int k = 0; k < 30; ++k) push(2, 0.3f, 0.5f);
    const PointerAB& next = push(2, 0.31f, 0.5f);
    EXPECT_NEAR(next.a, 0.3 + OneEuroFilter::Alpha(1.0, 0.02) * 0.01, 1e-7);
}

TEST_F(OneEuroSmootherTest, HoldsASingleFrameJumpUntilTheNextFrameConfirmsIt) {
    smoother.PollSlow();
    for (int k = 0; k < PointerSmoother::kStartFrames + 2; ++k) push(2, 0.3f, 0.5f);
    // One wrong frame: held, then dropped when the touch is back.
    EXPECT_NEAR(push(2, 0.6f, 0.5f).a, 0.3f, 1e-6);
    EXPECT_NEAR(push(2, 0.3f, 0.5f).a, 0.3f, 1e-6);
    // A real jump: held for one frame, then both frames go through.
    EXPECT_NEAR(push(2, 0.6f, 0.5f).a, 0.3f, 1e-6);
    const PointerAB& moved = push(2, 0.605f, 0.5f);
    EXPECT_EQ(moved.state, 2);
    EXPECT_GT(moved.a, 0.35f);
    // A lift in between forgets the held frame: the touch that comes back
    // away from the (lagging) filtered point is held as a jump after a loss,
    // and then starts afresh where it is, not at the frame held before.
    for (int k = 0; k < 8; ++k) push(2, 0.605f, 0.5f);
    push(2, 0.9f, 0.5f);
    push(0, 0.9f, 0.5f);
    EXPECT_LT(push(2, 0.61f, 0.5f).a, 0.6f);
    const PointerAB& again = push(2, 0.61f, 0.5f);
    EXPECT_EQ(again.state, 2);
    EXPECT_NEAR(again.a, 0.61f, 1e-6);
}

TEST_F(OneEuroSmootherTest, HoldsWrongFramesInARowUpToALimit) {
    smoother.PollSlow();
    const float far = 0.3f + 4.0f * PointerSmoother::kBridgeRadius;
    const float farther = 0.3f + 8.0f * PointerSmoother::kBridgeRadius;
    struct Case {
        std::vector<float> jumps;  // inputs after the settled touch, each far from the others
        std::vector<float> expected;
    };
    const Case cases[] = {
        // Two wrong frames, each elsewhere: both held, then the touch is back.
        {{far, farther, 0.3f}, {0.3f, 0.3f, 0.3f}},
        // One more than the guard holds: the last goes through the filter
        // (a first-order step of alpha at 1 Hz and 10 ms).
        {{far, farther, far, 0.3f},
         {0.3f, 0.3f, static_cast<float>(0.3 + OneEuroFilter::Alpha(1.0, 0.01) * (far - 0.3)),
          -1.0f}},
    };
    for (const Case& c : cases) {
        // Whatever came before is forgotten.
        for (int k = 0; k <= PointerSmoother::kNearBridgedFrames; ++k) push(0, 0.0f, 0.0f);
        // Past the running mean of the start, so that one step is alpha.
        for (int k = 0; k < 200; ++k) push(2, 0.3f, 0.5f);
        for (std::size_t k = 0; k < c.jumps.size(); ++k) {
            const PointerAB& out = push(2, c.jumps[k], 0.5f);
            if (c.expected[k] < 0.0f) continue;
            EXPECT_NEAR(out.a, c.expected[k], 1e-6) << "input " << k << " of " << c.jumps.size();
        }
    }
}

TEST_F(OneEuroSmootherTest, GuardsTheFrameThatRestartsTheFilter) {
    smoother.PollSlow();
    // The first frames of a touch, then a wrong frame just when the filter
    // restarts: held, and the restart comes from the next frame instead.
    for (int k = 0; k < PointerSmoother::kStartFrames - 1; ++k) push(2, 0.3f, 0.5f);
    const float far = 0.3f + 4.0f * PointerSmoother::kBridgeRadius;
    EXPECT_NEAR(push(2, far, 0.5f).a, 0.3f, 1e-6);
    EXPECT_NEAR(push(2, 0.32f, 0.5f).a, 0.32f, 1e-6) << "restarted here, not at the wrong frame";
    EXPECT_NEAR(push(2, 0.34f, 0.5f).a, 0.33f, 1e-6) << "the running mean of the two";
}

TEST_F(OneEuroSmootherTest, HoldsASettledTouchThatComesBackElsewhereAfterALoss) {
    smoother.PollSlow();
    struct Case {
        int framesLost;
        float backA;  // where the touch comes back for one frame
        float thenA;  // and the frame after
        float expectedBack;
        float expectedThen;
    };
    const float far = 0.3f + 4.0f * PointerSmoother::kBridgeRadius;
    const Case cases[] = {
        // A noise peak taken for the finger on the way back: held, dropped.
        {1, far, 0.3f, 0.3f, 0.3f},
        {PointerSmoother::kBridgedFrames, far, 0.3f, 0.3f, 0.3f},
        // Put down elsewhere: held one frame, then a fresh touch from there.
        {1, far, far, 0.3f, far},
        // Lost for longer: a fresh touch at once.
        {PointerSmoother::kBridgedFrames + 1, far, far, far, far},
    };
    for (const Case& c : cases) {
        // Whatever came before is forgotten.
        for (int k = 0; k <= PointerSmoother::kNearBridgedFrames; ++k) push(0, 0.0f, 0.0f);
        for (int k = 0; k < PointerSmoother::kStartFrames + 2; ++k) push(2, 0.3f, 0.5f);
        for (int k = 0; k < c.framesLost; ++k) push(0, 0.9f, 0.9f);
        const PointerAB& back = push(2, c.backA, 0.5f);
        EXPECT_EQ(back.state, 2);
        EXPECT_NEAR(back.a, c.expectedBack, 1e-6) << c.framesLost << " lost, back at " << c.backA;
        EXPECT_NEAR(push(2, c.thenA, 0.5f).a, c.expectedThen, 1e-6)
            << c.framesLost << " lost, back at " << c.backA << " then " << c.thenA;
    }
}
