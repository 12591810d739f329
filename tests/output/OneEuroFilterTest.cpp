// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OneEuroFilter.h"

#include <gtest/gtest.h>

#include <cmath>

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
        double fx = 0.0, fy = 0.0, speed = 0.0;
        double px = 0.0, py = 0.0;  // previous raw sample
        for (int i = 0; i < 6; ++i) {
            double x = xs[i];
            double y = ys[i];
            filter.Filter(c.period, x, y);
            if (i == 0) {
                fx = xs[0];
                fy = ys[0];
            } else {
                const double d = 1.0 / (1.0 + 1.0 / (2.0 * kPi * c.derivativeCutoff * c.period));
                speed = d * std::hypot(xs[i] - px, ys[i] - py) / c.period + (1.0 - d) * speed;
                const double fc = c.minCutoff + c.beta * speed;
                const double a = 1.0 / (1.0 + 1.0 / (2.0 * kPi * fc * c.period));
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
    // 10 ms until the polls have measured the period.
    const double alpha = OneEuroFilter::Alpha(1.0, 0.01);
    EXPECT_NEAR(second.a, 0.3 + alpha * 0.1, 1e-6);
    const PointerAB& lifted = push(0, 0.9f, 0.9f);
    EXPECT_EQ(lifted.state, 0);
    EXPECT_EQ(lifted.a, 0.9f);
    const PointerAB& again = push(2, 0.6f, 0.6f);
    EXPECT_EQ(again.a, 0.6f) << "a lift restarts the filter";
}

TEST_F(OneEuroSmootherTest, TakesTheFramePeriodFromTheSlowPolls) {
    Memory::getInstance()->framesPerPoll = 100;
    smoother.PollSlow();
    clock.advanceMs(2000);  // 100 frames in 2 s: 20 ms each
    smoother.PollSlow();
    push(2, 0.3f, 0.5f);
    const PointerAB& next = push(2, 0.4f, 0.5f);
    EXPECT_NEAR(next.a, 0.3 + OneEuroFilter::Alpha(1.0, 0.02) * 0.1, 1e-6);
}
