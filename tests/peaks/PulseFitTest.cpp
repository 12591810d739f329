// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;

// c + sum of A_k exp(-(i - mu_k)^2 / (2 sigma^2)) for i in 0..n - 1.
std::vector<float> Pulses(int n, double sigma, double offset, std::vector<double> centres,
                          std::vector<double> heights) {
    std::vector<float> line(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double y = offset;
        for (std::size_t k = 0; k < centres.size(); ++k) {
            const double u = i - centres[k];
            y += heights[k] * std::exp(-u * u / (2.0 * sigma * sigma));
        }
        line[static_cast<std::size_t>(i)] = static_cast<float>(y);
    }
    return line;
}

}  // namespace

TEST(PulseFitGaussian, MatchesTheExponentialAtEverySample) {
    struct Case {
        double mu, sigma;
        int first, last;
    };
    const Case cases[] = {
        {10.3, 1.27, 4, 17}, {0.0, 0.64, 0, 8},    {-1.4, 1.7, 0, 9},
        {39.6, 1.0, 30, 39}, {20.5, 0.35, 12, 29}, {5.0, 4.0, 0, 39},
    };
    for (const Case& c : cases) {
        double g[PulseFit::kMaxSamples];
        PulseFit::Gaussian(c.mu, c.sigma, c.first, c.last, g);
        for (int i = c.first; i <= c.last; ++i) {
            const double u = i - c.mu;
            const double expected = std::exp(-u * u / (2.0 * c.sigma * c.sigma));
            EXPECT_NEAR(g[i - c.first], expected, 1e-12 + 1e-12 * expected)
                << "mu " << c.mu << " sigma " << c.sigma << " i " << i;
        }
    }
}

TEST(PulseFitLogParabola, RecoversCentreAndWidthOfAGaussian) {
    struct Case {
        double offset, sigma;
    };
    const Case cases[] = {{0.0, 1.27}, {0.3, 1.27}, {-0.45, 0.64}, {0.49, 1.7}, {-0.2, 3.0}};
    for (const Case& c : cases) {
        auto at = [&](double i) {
            return 40.0 * std::exp(-(i - c.offset) * (i - c.offset) / (2.0 * c.sigma * c.sigma));
        };
        double offset = 0.0;
        double sigma = 0.0;
        ASSERT_TRUE(PulseFit::LogParabola(at(-1), at(0), at(1), &offset, &sigma));
        EXPECT_NEAR(offset, c.offset, 1e-9);
        EXPECT_NEAR(sigma, c.sigma, 1e-9);
    }
    double offset = 0.0;
    double sigma = 0.0;
    EXPECT_FALSE(PulseFit::LogParabola(0.0, 5.0, 1.0, &offset, &sigma)) << "sample not positive";
    EXPECT_FALSE(PulseFit::LogParabola(1.0, 2.0, 4.0, &offset, &sigma)) << "logs curve up";
}

TEST(PulseFitOnePulse, RecoversCentreHeightAndOffsetOfAnExactPulse) {
    struct Case {
        const char* name;
        double fwhm, centre, height, offset;
        int first, last;
        double start;
    };
    const Case cases[] = {
        {"interior, on a sample", 3.0, 17.0, 40.0, 0.0, 13, 21, 17.2},
        {"interior, between samples", 3.0, 17.5, 40.0, 0.0, 13, 21, 17.1},
        {"narrow pulse", 1.5, 9.27, 30.0, 0.0, 7, 12, 9.5},
        {"wide pulse on a raised floor", 4.0, 22.81, 25.0, 3.0, 16, 29, 22.5},
        {"cut by the start of the line", 3.0, 0.35, 40.0, 0.0, 0, 4, 0.5},
        {"centre just beyond the start", 3.0, -0.3, 40.0, 0.0, 0, 4, 0.0},
        {"cut by the end of the line", 4.0, 38.8, 40.0, 0.0, 33, 39, 38.5},
    };
    for (const Case& c : cases) {
        const double sigma = c.fwhm / kFwhmPerSigma;
        const std::vector<float> line = Pulses(40, sigma, c.offset, {c.centre}, {c.height});
        PulseFit::Result result;
        ASSERT_TRUE(PulseFit::Fit(line.data(), c.first, c.last, sigma, 1, &c.start, &result, true))
            << c.name;
        // The iterations stop once a step is below 0.02 sample, which leaves
        // the centre within about 1e-3 sample (6 um) of the optimum.
        EXPECT_NEAR(result.centre[0], c.centre, 1e-3) << c.name;
        EXPECT_NEAR(result.height[0], c.height, 5e-3 * c.height) << c.name;
        EXPECT_NEAR(result.offset, c.offset, 5e-3 * c.height) << c.name;
        EXPECT_NEAR(result.widthStep, 0.0, 0.01) << c.name;
        EXPECT_LT(result.residualRms, 1e-3 * c.height) << c.name;
    }
}

TEST(PulseFitTwoPulses, SeparatesPulsesCloserThanTheirWidth) {
    struct Case {
        double fwhm, first, second;
    };
    // 2.8 samples is 16 mm on a 223 mm line of 40 samples.
    const Case cases[] = {{3.0, 15.2, 18.0}, {4.0, 15.2, 19.0}, {1.5, 10.6, 12.4}};
    for (const Case& c : cases) {
        const double sigma = c.fwhm / kFwhmPerSigma;
        const std::vector<float> line = Pulses(40, sigma, 0.0, {c.first, c.second}, {40.0, 30.0});
        const double starts[2] = {c.first - 0.4, c.second + 0.4};
        PulseFit::Result result;
        ASSERT_TRUE(PulseFit::Fit(line.data(), 8, 26, sigma, 2, starts, &result));
        EXPECT_NEAR(result.centre[0], c.first, 1e-3);
        EXPECT_NEAR(result.centre[1], c.second, 1e-3);
        EXPECT_NEAR(result.height[0], 40.0, 0.2);
        EXPECT_NEAR(result.height[1], 30.0, 0.2);
    }
}

TEST(PulseFitWidthStep, PointsAtTheTrueWidth) {
    // A fit at a width 15 % off asks for a step that lands within 3 % of the
    // true width: a Gauss-Newton step, not the exact answer.
    const double truth = 3.0 / kFwhmPerSigma;
    const std::vector<float> line = Pulses(40, truth, 0.0, {20.3}, {40.0});
    for (double factor : {0.85, 0.95, 1.05, 1.15}) {
        const double sigma = truth * factor;
        const double start = 20.0;
        PulseFit::Result result;
        ASSERT_TRUE(PulseFit::Fit(line.data(), 14, 26, sigma, 1, &start, &result, true));
        EXPECT_NEAR(sigma + result.widthStep, truth, 0.03 * truth) << "factor " << factor;
        EXPECT_NEAR(result.centre[0], 20.3, 1e-3) << "a symmetric window keeps the centre";
    }
}

TEST(PulseFitErrors, RefusesWhatCannotBeFitted) {
    const double sigma = 3.0 / kFwhmPerSigma;
    const std::vector<float> dip = Pulses(40, sigma, 0.0, {20.0}, {-40.0});
    const std::vector<float> bump = Pulses(40, sigma, 0.0, {20.0}, {40.0});
    const std::vector<float> flat(40, 0.0f);
    const double start = 20.0;
    const double nan = std::nan("");
    struct Case {
        const char* name;
        const std::vector<float>* line;
        int first, last, pulses;
        double sigma;
        const double* start;
    };
    const Case cases[] = {
        {"a dip is no pulse", &dip, 14, 26, 1, sigma, &start},
        {"a flat line has no pulse", &flat, 14, 26, 1, sigma, &start},
        {"fewer samples than unknowns plus one", &bump, 19, 20, 1, sigma, &start},
        {"window beyond the largest", &bump, 0, 39 + 1, 1, sigma, &start},
        {"negative first sample", &bump, -1, 10, 1, sigma, &start},
        {"width zero", &bump, 14, 26, 1, 0.0, &start},
        {"width not a number", &bump, 14, 26, 1, nan, &start},
        {"three pulses", &bump, 14, 26, 3, sigma, &start},
        {"no start", &bump, 14, 26, 1, sigma, nullptr},
        {"start not a number", &bump, 14, 26, 1, sigma, &nan},
    };
    for (const Case& c : cases) {
        PulseFit::Result result;
        EXPECT_FALSE(
            PulseFit::Fit(c.line->data(), c.first, c.last, c.sigma, c.pulses, c.start, &result))
            << c.name;
    }
    PulseFit::Result result;
    EXPECT_FALSE(PulseFit::Fit(nullptr, 14, 26, sigma, 1, &start, &result)) << "no samples";
}
