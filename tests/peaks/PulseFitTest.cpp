// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseFit.h"

#include "VectorExp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "PortableMath.h"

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

// The single-pulse fit in its plain form: std::exp at every sample, one sum
// after another, each a lone double, in the order of the samples; the 3 x 3
// normal equations by cofactors, the centre's step divided by the height it
// arrives at, and, once converged, the 4 x 4 system with the width by
// elimination. The library takes the samples four at a time, with an
// exponential of its own and the width by the Schur complement: the same
// iterations, to rounding.
bool PlainSinglePulseFit(const float* samples, int first, int last, double sigma, double start,
                         PulseFit::Result* out) {
    const int count = last - first + 1;
    int near = static_cast<int>(std::lround(start));
    near = near < first ? first : (near > last ? last : near);
    double mu = start;
    double height = samples[near];
    double offset = 0.0;
    const double inverseVariance = 1.0 / (sigma * sigma);
    double g[PulseFit::kMaxSamples];
    for (int iteration = 1; iteration <= 10; ++iteration) {
        for (int i = 0; i < count; ++i) {
            const double u = first + i - mu;
            g[i] = std::exp(-u * u / (2.0 * sigma * sigma));
        }
        double mm = 0.0, mh = 0.0, mo = 0.0, hh = 0.0, ho = 0.0;
        double bm = 0.0, bh = 0.0, bo = 0.0, squares = 0.0;
        for (int i = 0; i < count; ++i) {
            const double u = first + i - mu;
            const double pulse = height * g[i];
            const double jm = pulse * u * inverseVariance;
            const double r = samples[first + i] - offset - pulse;
            mm += jm * jm;
            mh += jm * g[i];
            mo += jm;
            hh += g[i] * g[i];
            ho += g[i];
            bm += jm * r;
            bh += g[i] * r;
            bo += r;
            squares += r * r;
        }
        const double oo = count;
        const double c11 = hh * oo - ho * ho;
        const double c12 = ho * mo - mh * oo;
        const double c13 = mh * ho - hh * mo;
        const double det = mm * c11 + mh * c12 + mo * c13;
        if (!(det > 1e-300)) return false;
        const double c22 = mm * oo - mo * mo;
        const double c23 = mh * mo - mm * ho;
        const double c33 = mm * hh - mh * mh;
        const double muStep = (c11 * bm + c12 * bh + c13 * bo) / det;
        const double heightStep = (c12 * bm + c22 * bh + c23 * bo) / det;
        const double offsetStep = (c13 * bm + c23 * bh + c33 * bo) / det;
        double step = height + heightStep > 0.0 ? muStep * height / (height + heightStep) : muStep;
        step = step > 0.5 ? 0.5 : (step < -0.5 ? -0.5 : step);
        const bool converged = std::fabs(step) < 0.1;
        if (converged) {
            double a[4][4] = {{mm, mh, mo, 0.0}, {mh, hh, ho, 0.0}, {mo, ho, oo, 0.0}, {}};
            double b[4] = {bm, bh, bo, 0.0};
            for (int i = 0; i < count; ++i) {
                const double u = first + i - mu;
                const double pulse = height * g[i];
                const double js = pulse * u * u * inverseVariance / sigma;
                const double r = samples[first + i] - offset - pulse;
                a[0][3] += js * pulse * u * inverseVariance;
                a[1][3] += js * g[i];
                a[2][3] += js;
                a[3][3] += js * js;
                b[3] += js * r;
            }
            for (int k = 0; k < 3; ++k) a[3][k] = a[k][3];
            for (int col = 0; col < 4; ++col) {
                const double inverse = 1.0 / a[col][col];
                for (int r = col + 1; r < 4; ++r) {
                    const double f = a[r][col] * inverse;
                    for (int c = col + 1; c < 4; ++c) a[r][c] -= f * a[col][c];
                    b[r] -= f * b[col];
                }
            }
            for (int r = 3; r >= 0; --r) {
                double sum = b[r];
                for (int c = r + 1; c < 4; ++c) sum -= a[r][c] * b[c];
                b[r] = sum / a[r][r];
            }
            out->widthStep = b[3];
            out->widthInformation = a[3][3];
        }
        mu += step;
        height += heightStep;
        offset += offsetStep;
        if (converged) {
            out->centre[0] = mu;
            out->height[0] = height;
            out->offset = offset;
            const double left = squares - (step * bm + heightStep * bh + offsetStep * bo);
            out->residualRms = std::sqrt((left > 0.0 ? left : 0.0) / (count > 3 ? count - 3 : 1));
            out->iterations = iteration;
            return true;
        }
    }
    return false;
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

TEST(PulseFitGaussian, CentredFormGivesTheSameBits) {
    const double sigmas[] = {0.35, 0.64, 1.0, 1.2739, 1.7, 2.5, 4.0};
    for (double sigma : sigmas) {
        for (int half = 0; half <= 8; ++half) {
            double plain[17];
            double centred[17];
            PulseFit::Gaussian(0.0, sigma, -half, half, plain);
            PulseFit::CentredGaussian(sigma, half, centred);
            for (int i = 0; i <= 2 * half; ++i) {
                EXPECT_EQ(centred[i], plain[i])
                    << "sigma " << sigma << " half " << half << " i " << i;
            }
        }
    }
}

// The recurrence as it is written down: outwards from the sample nearest mu,
// first every sample above it, then every sample below, from the same
// exponentials. Gaussian steps the two sides together; each side must keep
// its own chain of products.
TEST(PulseFitGaussian, BothSidesStepAsThePlainRecurrenceDoes) {
    struct Case {
        double mu, sigma;
        int first, last;
    };
    // Windows centred, cut on either side, and with mu beyond either end.
    const Case cases[] = {
        {17.3, 1.2739, 13, 21}, {17.5, 1.2739, 12, 21}, {0.35, 1.2739, 0, 4},
        {38.8, 1.7, 33, 39},    {2.6, 0.64, 0, 9},      {30.02, 4.0, 22, 39},
        {-0.7, 1.0, 0, 6},      {41.2, 2.5, 30, 39},    {9.5, 0.35, 9, 9},
    };
    for (const Case& c : cases) {
        const double k = 1.0 / (2.0 * c.sigma * c.sigma);
        const double q2 = wren::detail::portableExp(-2.0 * k);
        const int m = std::min(std::max(static_cast<int>(std::lround(c.mu)), c.first), c.last);
        std::vector<double> plain(static_cast<std::size_t>(c.last - c.first + 1));
        const double u = m - c.mu;
        plain[m - c.first] = wren::detail::portableExp(-k * u * u);
        double up = wren::detail::portableExp(-k * (2.0 * u + 1.0));
        double down = q2 / up;
        for (int i = m; i < c.last; ++i) {
            plain[i + 1 - c.first] = plain[i - c.first] * up;
            up *= q2;
        }
        for (int i = m; i > c.first; --i) {
            plain[i - 1 - c.first] = plain[i - c.first] * down;
            down *= q2;
        }
        std::vector<double> stepped(plain.size());
        PulseFit::Gaussian(c.mu, c.sigma, c.first, c.last, stepped.data());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(stepped[i], plain[i]) << "mu " << c.mu << " sample " << c.first + i;
        }
    }
}

TEST(PulseFitExponential, WithinTwoUnitsInTheLastPlaceOfTheLibraryExponential) {
    using wren::detail::Double4;
    using wren::detail::ExpNonPositive;
    const double inf = std::numeric_limits<double>::infinity();
    const double half = 0.5 * std::log(2.0);  // the range reduction's edges
    struct Case {
        double t;
        double expected;  // -1: std::exp(t)
    };
    const Case cases[] = {
        {0.0, 1.0},   {-1e-300, 1.0}, {-1e-17, -1}, {-half, -1},  {-half - 1e-12, -1},
        {-1.0, -1},   {-3.5, -1},     {-37.25, -1}, {-300.0, -1}, {-699.99, -1},
        {-700.0, -1}, {-700.01, 0.0}, {-1e6, 0.0},  {-inf, 0.0},  {std::nan(""), 0.0},
    };
    for (const Case& c : cases) {
        const Double4 t = {c.t, c.t, c.t, c.t};
        Double4 e;
        ExpNonPositive(t, &e);
        const double expected = c.expected < 0.0 ? std::exp(c.t) : c.expected;
        for (int lane = 0; lane < 4; ++lane) {
            if (expected == 0.0 || expected == 1.0) {
                EXPECT_EQ(e[lane], expected) << "t " << c.t;
            } else {
                EXPECT_NEAR(e[lane] / expected, 1.0, 4.5e-16) << "t " << c.t;
            }
        }
    }
    // Every lane on its own, over the whole range.
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> near(-3.0, 0.0);
    std::uniform_real_distribution<double> far(-700.0, 0.0);
    double worst = 0.0;
    for (int draw = 0; draw < 20000; ++draw) {
        const Double4 t = {near(engine), far(engine), near(engine), far(engine)};
        Double4 e;
        ExpNonPositive(t, &e);
        for (int lane = 0; lane < 4; ++lane) {
            worst = std::max(worst, std::fabs(e[lane] / std::exp(t[lane]) - 1.0));
        }
    }
    EXPECT_LE(worst, 4.5e-16);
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
        // The iterations stop once a step is below 0.1 sample, which on a
        // pulse without noise leaves the centre within about the square of
        // that step, here within 1e-3 sample (6 um), of the optimum.
        EXPECT_NEAR(result.centre[0], c.centre, 1e-3) << c.name;
        EXPECT_NEAR(result.height[0], c.height, 5e-3 * c.height) << c.name;
        EXPECT_NEAR(result.offset, c.offset, 5e-3 * c.height) << c.name;
        EXPECT_NEAR(result.widthStep, 0.0, 0.01) << c.name;
        EXPECT_LT(result.residualRms, 1e-3 * c.height) << c.name;
    }
}

TEST(PulseFitOnePulse, MatchesThePlainIterations) {
    struct Case {
        double fwhm, centre, height, offset;
        int first, last;
        double start, noise;
    };
    // Odd and even windows (of every length modulo four, as the fit takes
    // the samples four at a time, the last block filled up with lanes that
    // hold none), cut ones, raised floors, starts off by up to half a sample
    // and noise up to a tenth of the height.
    const Case cases[] = {
        {3.0, 17.3, 40.0, 0.0, 13, 21, 17.0, 1.0},  {3.0, 17.5, 40.0, 2.0, 12, 21, 17.9, 2.0},
        {1.5, 9.27, 30.0, 0.0, 7, 12, 9.5, 1.0},    {4.0, 22.81, 25.0, 3.0, 16, 29, 22.5, 2.5},
        {3.0, 0.35, 40.0, 0.0, 0, 4, 0.5, 1.0},     {4.0, 38.8, 40.0, -1.0, 33, 39, 38.5, 4.0},
        {2.2, 30.02, 60.0, 0.5, 26, 34, 29.6, 0.5}, {3.0, 5.6, 12.0, 0.0, 1, 10, 6.0, 1.2},
        {2.2, 20.4, 50.0, 1.0, 17, 24, 20.0, 1.0},  {3.0, 25.1, 35.0, 0.0, 19, 30, 25.4, 1.5},
    };
    std::mt19937 engine(18);
    std::normal_distribution<double> normal(0.0, 1.0);
    int fits = 0;
    for (const Case& c : cases) {
        const double sigma = c.fwhm / kFwhmPerSigma;
        for (int draw = 0; draw < 25; ++draw) {
            std::vector<float> line = Pulses(40, sigma, c.offset, {c.centre}, {c.height});
            for (float& v : line) v = static_cast<float>(v + c.noise * normal(engine));
            PulseFit::Result plain;
            PulseFit::Result fitted;
            const bool plainFits =
                PlainSinglePulseFit(line.data(), c.first, c.last, sigma, c.start, &plain);
            const bool fits1 =
                PulseFit::Fit(line.data(), c.first, c.last, sigma, 1, &c.start, &fitted, true);
            ASSERT_EQ(fits1, plainFits && std::fabs(plain.centre[0] - c.start) <= 2.0)
                << "centre " << c.centre << " draw " << draw;
            if (!fits1) continue;
            ++fits;
            // The same iterations: they differ by rounding alone (the
            // exponential within 2 units in the last place, the sums in
            // another order), far below anything the fit resolves.
            const double scale = c.height;
            EXPECT_NEAR(fitted.centre[0], plain.centre[0], 1e-9)
                << "centre " << c.centre << " draw " << draw;
            EXPECT_NEAR(fitted.height[0], plain.height[0], 1e-9 * scale);
            EXPECT_NEAR(fitted.offset, plain.offset, 1e-9 * scale);
            EXPECT_NEAR(fitted.residualRms, plain.residualRms, 1e-9 * scale);
            EXPECT_NEAR(fitted.widthStep, plain.widthStep, 1e-9);
            EXPECT_NEAR(fitted.widthInformation, plain.widthInformation,
                        1e-9 * plain.widthInformation);
            EXPECT_EQ(fitted.iterations, plain.iterations);
        }
    }
    EXPECT_GT(fits, 150) << "the table should exercise the fit, not its refusals";
}

TEST(PulseFitOnePulse, OneStepFromThePeakSampleLandsOnTheCentre) {
    // The fit starts from the peak sample's reading as the height: between
    // two samples a narrow pulse reads there well below its height (FWHM
    // 1.5 half a sample off: 61 %), which, uncorrected, leaves a third of
    // the first centre step to later steps, while a step below 0.1 sample
    // already ends the iterations. Divided by the height it arrives at, the
    // step lands on the centre.
    struct Case {
        double fwhm, centre, start;
        int first, last;
    };
    const Case cases[] = {
        {1.5, 20.5, 20.44, 18, 23},  {1.5, 20.5, 20.56, 18, 23}, {1.5, 20.35, 20.29, 18, 22},
        {2.2, 20.45, 20.38, 17, 23}, {3.0, 20.5, 20.43, 16, 24},
    };
    for (const Case& c : cases) {
        const double sigma = c.fwhm / kFwhmPerSigma;
        const std::vector<float> line = Pulses(40, sigma, 0.0, {c.centre}, {40.0});
        PulseFit::Result result;
        ASSERT_TRUE(PulseFit::Fit(line.data(), c.first, c.last, sigma, 1, &c.start, &result));
        EXPECT_EQ(result.iterations, 1) << "FWHM " << c.fwhm << " centre " << c.centre;
        // Uncorrected the centre would be 0.02 sample off. The height, the
        // derivatives taken at the start, is low by about k e^2 / 2 of it
        // (k = 1 / (2 sigma^2), e the start's offset): 0.3 % here.
        EXPECT_NEAR(result.centre[0], c.centre, 2e-3)
            << "FWHM " << c.fwhm << " centre " << c.centre;
        EXPECT_NEAR(result.height[0], 40.0, 5e-3 * 40.0);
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
        // To within the iterations' stop: at a width off, the model does not
        // fit the samples, and a step leaves about a tenth of itself.
        EXPECT_NEAR(result.centre[0], 20.3, 1e-2) << "a symmetric window keeps the centre";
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
