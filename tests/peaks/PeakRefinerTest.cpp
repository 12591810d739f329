// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PeakRefiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "DspConvolve.h"
#include "Memory.h"

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;
constexpr int kCount = 40;             // line A of the 64-byte frame
constexpr double kMmPerSample = 5.72;  // 223 mm over 39 sample steps
constexpr double kGain = 0.75;         // history gain at Sensitivity 10
constexpr double kBaseline = 100.0;    // counts, a whole number as the history's baseline

// The line the history stage hands to the filter for pulses of this FWHM
// (samples), height (counts) and noise (counts): readings rounded to whole
// counts, the baseline taken off, times the gain.
struct LineMaker {
    double fwhm = 3.0;
    double height = 40.0;
    double noise = 0.0;
    int count = kCount;  // samples
    std::mt19937_64 random{1};
    std::normal_distribution<double> normal{0.0, 1.0};

    std::vector<float> Make(std::vector<double> centres) {
        const double sigma = fwhm / kFwhmPerSigma;
        std::vector<float> line(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            double y = kBaseline + noise * normal(random);
            for (double c : centres)
                y += height * std::exp(-(i - c) * (i - c) / (2 * sigma * sigma));
            line[static_cast<std::size_t>(i)] =
                static_cast<float>((std::round(y) - kBaseline) * kGain);
        }
        return line;
    }
};

// Fisher information of the centre of one pulse, per unit noise variance.
double CentreInformation(double fwhm, double height, double centre) {
    const double sigma = fwhm / kFwhmPerSigma;
    double info = 0.0;
    for (int i = 0; i < kCount; ++i) {
        const double u = i - centre;
        const double slope = height * std::exp(-u * u / (2 * sigma * sigma)) * u / (sigma * sigma);
        info += slope * slope;
    }
    return info;
}

class PeakRefinerTest : public ::testing::Test {
  protected:
    // A fresh filter (nothing learned) unless keep, polled with these settings.
    void Configure(int peakFit, float width = 0.0f, bool keep = false) {
        if (!keep) filter = std::make_unique<DspConvolve>();
        Memory::getInstance()->peakFit = peakFit;
        Memory::getInstance()->peakFitWidth = width;
        filter->PollSlow();
    }
    // Centre of the primary peak in samples.
    double Primary(const std::vector<float>& line) {
        filter->push(kCount, 0, false, line.data());
        return filter->GetPeakFinder().GetPrimary().pos * (kCount - 1.0);
    }
    double Secondary() const { return filter->GetPeakFinder().GetSecondary().pos * (kCount - 1.0); }
    const PeakRefiner& Refiner() const { return filter->GetPeakFinder().GetRefiner(); }
    // Teaches the filter the maker's pulse: 40 frames of it drifting over
    // two samples from `from`.
    void Teach(LineMaker& maker, double from = 19.0) {
        for (int i = 0; i < 40; ++i) Primary(maker.Make({from + 0.05 * i}));
    }
    // A maker of this width and noise, seeded by them, and a fresh filter
    // taught its pulse.
    LineMaker Taught(double fwhm, double noise) {
        Configure(1);
        LineMaker maker;
        maker.fwhm = fwhm;
        maker.noise = noise;
        maker.random.seed(static_cast<unsigned>(fwhm * 10 + noise));
        Teach(maker);
        return maker;
    }

    std::unique_ptr<DspConvolve> filter;
};

}  // namespace

TEST_F(PeakRefinerTest, ARepairedSampleWeighsLittleInTheFit) {
    // The dead-sample repair's estimate of a flank is off by what its own
    // curvature gets wrong. Noise-free pulses of a fixed width, one sample
    // replaced by a wrong value: flagged as repaired, it pulls the fit the
    // same way by less, as a sample of weight w (kRepairedWeight) does: for
    // a small change, w / (1 - h (1 - w)) of the unweighted pull, h the
    // sample's leverage. Beside a narrow pulse h is near one (the sample is
    // one of the three that place it) and the weight helps little; at FWHM
    // 3 it takes the pull down to a fifth or less.
    struct Case {
        double fwhm, centre;
        int fromPeak;
        double scale;         // the repaired value, as a share of the true one
        double largestShare;  // of the unflagged pull
    };
    const Case cases[] = {
        {1.5, 12.3, 1, 2.0, 0.9},
        {1.5, 12.3, 0, 0.5, 0.9},
        {3.0, 20.6, 1, 1.6, 0.2},
        {3.0, 20.6, -2, 0.0, 0.2},
        // The 13-sample window of FWHM 4, a flag past its first eight: a
        // dead sample beside the peak (leverage about 0.6, so about a
        // fifth of the pull is left; unseen, all of it).
        {4.0, 20.6, 2, 0.0, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "FWHM " << c.fwhm << " sample " << c.fromPeak);
        LineMaker maker;
        maker.fwhm = c.fwhm;
        std::vector<float> line = maker.Make({c.centre});
        const int sample = static_cast<int>(std::lround(c.centre)) + c.fromPeak;
        line[static_cast<std::size_t>(sample)] *= static_cast<float>(c.scale);
        bool flags[kCount] = {};
        flags[sample] = true;
        double pulls[2] = {0.0, 0.0};
        for (int flagged = 0; flagged < 2; ++flagged) {
            Configure(1, static_cast<float>(c.fwhm));
            filter->GetPeakFinder().GetRefiner().SetRepairedSamples(flagged ? flags : nullptr);
            pulls[flagged] = Primary(line) - c.centre;
        }
        EXPECT_GT(std::fabs(pulls[0]), 0.2) << "the wrong value pulls the fit";
        EXPECT_LT(std::fabs(pulls[1]), c.largestShare * std::fabs(pulls[0]));
        EXPECT_GT(pulls[1] * pulls[0], 0.0) << "the same way, by less";
    }
}

TEST_F(PeakRefinerTest, ASuspectSampleInTheWindowTeachesNoWidth) {
    // A dead flank not yet found reads 0 beside a pulse 1.5 samples wide:
    // fitted through it, the pulse is learnt far too narrow, and a width
    // once learnt is kept against a sudden change. Flagged suspect, it
    // teaches nothing; a suspect sample outside the fit's window holds no
    // lesson back.
    LineMaker maker;
    maker.fwhm = 1.5;
    auto deadFlank = [&](double centre, int dead) {
        std::vector<float> line = maker.Make({centre});
        line[static_cast<std::size_t>(dead)] = 0.0f;
        return line;
    };
    struct Case {
        const char* what;
        int flagged;                     // the suspect sample, -1 none
        double lowestFwhm, highestFwhm;  // learnt; 0, 0: nothing learnt
    };
    const Case cases[] = {
        {"unflagged", -1, 0.5, 1.1},
        {"flagged", 20, 0.0, 0.0},
        {"a suspect sample far away", 32, 0.5, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configure(1);
        std::uint8_t suspect[kCount] = {};
        if (c.flagged >= 0) suspect[c.flagged] = 1;
        filter->GetPeakFinder().GetRefiner().SetSuspectSamples(suspect);
        for (int i = 0; i < 20; ++i) Primary(deadFlank(19.0 + 0.01 * i, 20));
        const double learned = Refiner().GetWidths().At(19.0, kCount) * kFwhmPerSigma;
        EXPECT_GE(learned, c.lowestFwhm);
        EXPECT_LE(learned, c.highestFwhm);
    }
    // Once the flank is repaired (here: live again, the flag cleared), the
    // pulse teaches its width.
    Configure(1);
    std::uint8_t suspect[kCount] = {};
    suspect[20] = 1;
    filter->GetPeakFinder().GetRefiner().SetSuspectSamples(suspect);
    for (int i = 0; i < 20; ++i) Primary(deadFlank(19.0 + 0.01 * i, 20));
    suspect[20] = 0;
    for (int i = 0; i < 20; ++i) Primary(maker.Make({19.0 + 0.01 * i}));
    EXPECT_NEAR(Refiner().GetWidths().At(19.0, kCount) * kFwhmPerSigma, 1.5, 0.1);
}

TEST_F(PeakRefinerTest, OffLeavesThePeakFinderAsItIs) {
    Configure(0);
    LineMaker maker;
    maker.noise = 1.5;
    for (double c : {0.2, 7.3, 19.5, 38.9}) {
        const std::vector<float> line = maker.Make({c, c + 9.0});
        filter->push(kCount, 0, false, line.data());
        DspDualPeak reference;
        reference.push(kCount, 0, false, filter->GetOutput());
        for (int k = 0; k < 2; ++k) {
            const DspPeak& a = k == 0 ? reference.GetPrimary() : reference.GetSecondary();
            const DspPeak& b = k == 0 ? filter->GetPeakFinder().GetPrimary()
                                      : filter->GetPeakFinder().GetSecondary();
            EXPECT_EQ(a.index, b.index);
            EXPECT_EQ(a.pos, b.pos);
            EXPECT_EQ(a.value, b.value);
        }
    }
}

TEST_F(PeakRefinerTest, LocatesExactPulsesAcrossTheLineAndAtItsEnds) {
    for (double fwhm : {1.5, 2.0, 3.0, 4.0}) {
        Configure(1);
        LineMaker maker;
        maker.fwhm = fwhm;
        // Teach the width in the middle of the line first.
        Teach(maker);
        EXPECT_NEAR(Refiner().SigmaAt(19.5, kCount) * kFwhmPerSigma, fwhm, 0.03 * fwhm);
        // Rounding to whole counts and the learned width's last percent move a
        // centre by up to about 0.05 sample (0.3 mm) where the end of the line
        // cuts the pulse; the plain parabola is 0.3 to 0.6 sample off there.
        for (double c : {0.09, 0.35, 1.0, 2.6, 10.25, 20.5, 30.71, 37.4, 38.65, 38.91}) {
            const double found = Primary(maker.Make({c}));
            EXPECT_NEAR(found, c, c < 3.0 || c > 36.0 ? 0.05 : 0.02)
                << "fwhm " << fwhm << " centre " << c;
        }
    }
}

TEST_F(PeakRefinerTest, UsesAFixedWidthWhenGiven) {
    Configure(1, 4.0f);
    LineMaker maker;
    maker.fwhm = 2.0;
    for (int i = 0; i < 20; ++i) Primary(maker.Make({20.3}));
    EXPECT_NEAR(Refiner().SigmaAt(20.3, kCount) * kFwhmPerSigma, 4.0, 1e-9);
    Configure(1, 0.0f, true);
    EXPECT_NEAR(Refiner().SigmaAt(20.3, kCount), PeakRefiner::kStartSigma, 1e-12)
        << "a change of setting forgets what was learned";
}

// A width a host wrote as NaN is no width: the fit learns, and what it
// learned stays over the slow polls (NaN compares unequal to itself, and
// read as a change of setting at every poll it forgot every 2 s).
TEST_F(PeakRefinerTest, ANaNWidthLearnsAndKeepsWhatItLearnedOverThePolls) {
    Configure(1, std::nanf(""));
    LineMaker maker;
    maker.noise = 1.0;
    Teach(maker);
    Configure(1, std::nanf(""), true);
    EXPECT_NEAR(Refiner().SigmaAt(20.0, kCount) * kFwhmPerSigma, 3.0, 0.15);
}

TEST_F(PeakRefinerTest, LearnsADifferentWidthAtEachEndOfTheLine) {
    Configure(1);
    LineMaker narrow;
    narrow.fwhm = 2.0;
    LineMaker wide;
    wide.fwhm = 4.0;
    // A finger held a while on one side, then on the other, and back.
    for (int i = 0; i < 12; ++i) {
        for (int f = 0; f < 10; ++f) Primary(narrow.Make({8.0 + 0.1 * f}));
        for (int f = 0; f < 10; ++f) Primary(wide.Make({31.0 + 0.1 * f}));
    }
    EXPECT_NEAR(Refiner().SigmaAt(8.5, kCount) * kFwhmPerSigma, 2.0, 0.1);
    EXPECT_NEAR(Refiner().SigmaAt(31.5, kCount) * kFwhmPerSigma, 4.0, 0.2);
}

TEST_F(PeakRefinerTest, FitsTwoNearbyFingersTogether) {
    Configure(1);
    LineMaker maker;
    Teach(maker);
    // 20 mm and 24 mm apart on a 223 mm line.
    for (double apart : {3.5, 4.2}) {
        const double first = 15.3;
        Primary(maker.Make({first, first + apart}));
        const double a = std::min(Primary(maker.Make({first, first + apart})), Secondary());
        const double b = std::max(Primary(maker.Make({first, first + apart})), Secondary());
        EXPECT_NEAR(a, first, 0.02) << apart;
        EXPECT_NEAR(b, first + apart, 0.02) << apart;
    }
}

// Two fingers a little under two widths apart (FWHM 3.5, 2.8 samples, the
// battery's 22 mm diagonal pair on line B) in noise: in the frames where the
// filtered line shows both, its two tops are sometimes drawn together, and
// the joint fit from there failed and left them where they were (up to 1.4
// samples off). Each of those frames has both fingers within half a sample.
TEST_F(PeakRefinerTest, FitsTwoFingersWhoseFilteredTopsAreDrawnTogether) {
    Configure(1);
    LineMaker maker;
    maker.fwhm = 3.5;
    maker.noise = 1.0;
    Teach(maker);
    int both = 0;
    int far = 0;
    for (int frame = 0; frame < 400; ++frame) {
        const double first = 17.0 + 0.01 * (frame % 50);
        const double second = first + 2.8;
        const double a = Primary(maker.Make({first, second}));
        const double b = Secondary();
        const int i = filter->GetPeakFinder().GetPrimary().index;
        const int j = filter->GetPeakFinder().GetSecondary().index;
        if (std::min(i, j) < first - 1.0 || std::max(i, j) > second + 1.0) continue;
        ++both;
        far += std::fabs(std::min(a, b) - first) > 0.5 || std::fabs(std::max(a, b) - second) > 0.5;
    }
    EXPECT_GE(both, 200);
    EXPECT_EQ(far, 0) << "of " << both;
}

// The estimator's figures at the battery's conditions (40 counts, noise 1
// and 2 counts, FWHM 1.5 to 4 samples), with a margin: bias at most 0.1 mm
// rms over the sub-sample phase, jitter at most 1.15 times the Cramer-Rao
// bound at every phase, no heavy tail (99.9 % of frames within 4 sigma).
TEST_F(PeakRefinerTest, IsUnbiasedAndReachesTheCramerRaoBound) {
    for (double noise : {1.0, 2.0}) {
        for (double fwhm : {1.5, 2.0, 3.0, 4.0}) {
            LineMaker maker = Taught(fwhm, noise);
            double biasSquares = 0.0;
            int phases = 0;
            int outside = 0;
            int frames = 0;
            double ratioSum = 0.0;
            double worstRatio = 0.0;
            for (double phase = 0.0; phase < 0.99; phase += 0.1) {
                const double centre = 18.0 + phase;
                const int n = 1000;
                std::vector<double> errors;
                for (int f = 0; f < n; ++f)
                    errors.push_back(Primary(maker.Make({centre})) - centre);
                double mean = 0.0;
                for (double e : errors) mean += e / n;
                double variance = 0.0;
                for (double e : errors) variance += (e - mean) * (e - mean) / (n - 1);
                // Whole-count rounding adds 1/12 count^2 of noise.
                const double bound = std::sqrt((noise * noise + 1.0 / 12.0) /
                                               CentreInformation(fwhm, maker.height, centre));
                const double sd = std::sqrt(variance);
                ratioSum += sd / bound;
                worstRatio = std::max(worstRatio, sd / bound);
                EXPECT_LT(sd, 1.15 * bound)
                    << "noise " << noise << " fwhm " << fwhm << " phase " << phase;
                for (double e : errors) outside += std::fabs(e - mean) > 4.0 * sd ? 1 : 0;
                frames += n;
                biasSquares += mean * mean;
                ++phases;
            }
            const double biasMm = std::sqrt(biasSquares / phases) * kMmPerSample;
            // The figures docs/quality.md quotes.
            std::printf(
                "noise %.0f fwhm %.1f: jitter %.2f x bound (worst %.2f), bias %.3f mm rms\n", noise,
                fwhm, ratioSum / phases, worstRatio, biasMm);
            EXPECT_LT(biasMm, 0.1) << "noise " << noise << " fwhm " << fwhm;
            EXPECT_LE(outside, frames / 1000) << "noise " << noise << " fwhm " << fwhm;
        }
    }
}

// Untouched lines peak somewhere every frame, now and then above half the
// threshold, where the fit runs; a narrow noise spike must not become the
// width that later touches are fitted with. In heavy noise the lesson's
// pulse must stand well above the line's own noise, as read away from the
// fit's window before the line has learned any: a five-sample window's
// residual says nothing of it.
TEST_F(PeakRefinerTest, NoiseAloneTeachesNoWidth) {
    struct Case {
        double noise;  // counts
        std::vector<double> at;
    };
    for (const Case& c : {Case{1.5, {20.0}}, Case{4.0, {2.0, 20.0, 37.0}}}) {
        Configure(1);
        LineMaker maker;
        maker.noise = c.noise;
        maker.height = 0.0;
        for (int i = 0; i < 2000; ++i) Primary(maker.Make({20.0}));
        for (const double at : c.at)
            EXPECT_NEAR(Refiner().SigmaAt(at, kCount), PeakRefiner::kStartSigma, 1e-12)
                << "noise " << c.noise << " at " << at;
    }
}

// A second finger elsewhere on the line is no noise: the first lessons of a
// line touched by two fingers at once must still be taken.
TEST_F(PeakRefinerTest, ASecondFingerOnTheLineDoesNotHoldOffTheLessons) {
    struct Case {
        double fwhm;
        double noise;
        double other;  // centre of the second finger, samples
    };
    for (const Case c : {Case{3.0, 1.0, 30.0}, Case{2.0, 1.0, 8.0}, Case{4.0, 2.0, 31.0}}) {
        Configure(1);
        LineMaker maker;
        maker.fwhm = c.fwhm;
        maker.noise = c.noise;
        for (int i = 0; i < 40; ++i) Primary(maker.Make({19.0 + 0.05 * i, c.other}));
        EXPECT_NEAR(Refiner().SigmaAt(20.0, kCount) * kFwhmPerSigma, c.fwhm, 0.05 * c.fwhm)
            << "fwhm " << c.fwhm << " other at " << c.other;
    }
}

// The line away from the fit's window stands in for the noise only until
// the line's first lesson; from then on the noise its lessons learned
// decides. Interference of +-12 counts far from a finger of 40 counts
// (every sample more than 12 from it) reads as a deviation of 12 there:
// a fresh line takes no lesson from that finger, a line that has learned
// learns from it.
TEST_F(PeakRefinerTest, TheLineAwayFromTheFitIsReadOnlyBeforeTheFirstLesson) {
    LineMaker wider;
    wider.fwhm = 3.6;
    wider.noise = 1.0;
    auto interfered = [&wider](double centre) {
        std::vector<float> line = wider.Make({centre});
        for (int i = 0; i < kCount; ++i) {
            if (i > 7 && i < 32) continue;
            line[static_cast<std::size_t>(i)] = static_cast<float>((i % 2 ? 12.0 : -12.0) * kGain);
        }
        return line;
    };
    for (const bool taught : {false, true}) {
        SCOPED_TRACE(taught ? "taught FWHM 3 first" : "fresh");
        Configure(1);
        double before = 0.0;  // FWHM, samples
        if (taught) {
            LineMaker first;
            first.noise = 1.0;
            Teach(first);
            before = Refiner().SigmaAt(20.0, kCount) * kFwhmPerSigma;
            ASSERT_NEAR(before, 3.0, 0.15);
        }
        for (int i = 0; i < 80; ++i) {
            const double centre = 19.0 + 0.025 * i;
            ASSERT_NEAR(Primary(interfered(centre)), centre, 0.5);
        }
        if (taught) {
            // A known width follows a change slowly: a fifth of the way in
            // these 80 frames, where no lesson would leave it as it was.
            EXPECT_GT(Refiner().SigmaAt(20.0, kCount) * kFwhmPerSigma, before + 0.1);
        } else {
            EXPECT_FALSE(Refiner().GetWidths().HasLearned(20.0, kCount));
        }
    }
}

// A line of another length (the frame size changed: another panel, or the
// same at another resolution) starts its width afresh: at twice the
// samples the same finger is twice as wide, a change no lesson of a known
// width takes (one far beyond its bound is taken for two fingers or a
// palm): without the fresh start it stayed at 3 samples for 30 s.
TEST_F(PeakRefinerTest, ALineOfAnotherLengthLearnsItsWidthAfresh) {
    Configure(1);
    LineMaker narrow;
    narrow.noise = 1.0;
    Teach(narrow);
    ASSERT_NEAR(Refiner().SigmaAt(20.0, kCount) * kFwhmPerSigma, 3.0, 0.15);
    LineMaker wide;
    wide.fwhm = 6.0;
    wide.noise = 1.0;
    wide.count = 2 * kCount;
    for (int i = 0; i < 80; ++i) {
        const std::vector<float> line = wide.Make({40.0 + 0.05 * i});
        filter->push(wide.count, 0, false, line.data());
    }
    EXPECT_NEAR(Refiner().SigmaAt(42.0, wide.count) * kFwhmPerSigma, 6.0, 0.3);
}

// The dual-touch path: two fingers closer than the filtered line can show
// as two peaks (16 mm apart on the diagonal: 2 samples on each line) are
// told apart from one wider finger by their shape.
class PeakRefinerSplitTest : public PeakRefinerTest {
  protected:
    void SetUp() override {
        Memory::getInstance()->senseMode = 2;
        Configure(1);
        maker.noise = 1.0;
        maker.random.seed(5);
        // A single finger held a while teaches width, noise and scale.
        for (int i = 0; i < 200; ++i) Primary(maker.Make({19.0 + 0.01 * i}));
    }
    // Frames of 200 with one finger of this width at sample 18.3 that show
    // a second peak at the touch level.
    int SplitFramesOfOneFinger(double fwhm) {
        LineMaker wide = maker;
        wide.fwhm = fwhm;
        int split = 0;
        for (int i = 0; i < 200; ++i) {
            Primary(wide.Make({18.3}));
            const DspPeak& second = filter->GetPeakFinder().GetSecondary();
            if (second.index >= 0 && second.value >= 10.0f) ++split;
        }
        return split;
    }
    LineMaker maker;
};

TEST_F(PeakRefinerSplitTest, SeparatesTwoFingersTwoSamplesApart) {
    int split = 0;
    double squares = 0.0;
    for (int i = 0; i < 200; ++i) {
        const double a = 17.3;
        const double b = a + 2.0;
        const double first = Primary(maker.Make({a, b}));
        const DspPeak& second = filter->GetPeakFinder().GetSecondary();
        if (second.index < 0 || second.value < 10.0f) continue;
        ++split;
        const double low = std::min(first, Secondary());
        const double high = std::max(first, Secondary());
        squares += (low - a) * (low - a) + (high - b) * (high - b);
    }
    EXPECT_GE(split, 190) << "a pair split in one frame stays split";
    // Two pulses this close trade position against each other, so one frame
    // is noisier than a lone finger's; 0.1 sample is 0.6 mm.
    EXPECT_LT(std::sqrt(squares / (2.0 * split)), 0.1);
}

// A finger is one of the learned width give or take kWidthSpread: within
// that it is never split. (One 1.2 times as wide is split: two fingers 1.2
// widths apart make a pulse of that shape, to within the noise.)
TEST_F(PeakRefinerSplitTest, KeepsOneFingerOfAboutTheLearnedWidthWhole) {
    for (double fwhm : {3.0, 3.15}) EXPECT_EQ(SplitFramesOfOneFinger(fwhm), 0) << "fwhm " << fwhm;
}

// Pairs the filtered line shows as one top, after a lone finger taught the
// width: at FWHM 4 two samples are 1.2 widths (a pulse 1.17 times as wide,
// nearly Gaussian: split on its width); at FWHM 1.5 two samples at half
// samples make a flat top of four samples that no single pulse fits (split
// from spread starts). Neither split before.
TEST_F(PeakRefinerTest, SplitsPairsShownAsOneTop) {
    Memory::getInstance()->senseMode = 2;
    const struct {
        double fwhm;
        double a;
        double b;
    } cases[] = {{4.0, 17.3, 19.3}, {1.5, 18.5, 20.5}};
    for (const auto& c : cases) {
        Configure(1);
        LineMaker maker;
        maker.fwhm = c.fwhm;
        maker.noise = 1.0;
        maker.random.seed(7);
        for (int i = 0; i < 200; ++i) Primary(maker.Make({19.0 + 0.01 * i}));
        int split = 0;
        double squares = 0.0;
        for (int i = 0; i < 200; ++i) {
            const double first = Primary(maker.Make({c.a, c.b}));
            const DspPeak& second = filter->GetPeakFinder().GetSecondary();
            if (second.index < 0 || second.value < 10.0f) continue;
            ++split;
            const double low = std::min(first, Secondary());
            const double high = std::max(first, Secondary());
            squares += (low - c.a) * (low - c.a) + (high - c.b) * (high - c.b);
        }
        EXPECT_GE(split, 190) << "fwhm " << c.fwhm;
        EXPECT_LT(std::sqrt(squares / (2.0 * split)), 0.15) << "fwhm " << c.fwhm;
    }
}

// A finger wider than the learned width that lands on an untouched line is
// one finger: only a touch that showed one finger of about the learned
// width and then widened is weighed by its width.
TEST_F(PeakRefinerSplitTest, KeepsAWiderFingerThatLandsWideWhole) {
    for (double fwhm : {3.6, 4.2}) {
        for (int i = 0; i < 5; ++i) Primary(LineMaker().Make({}));
        // While the line learns the wider width a frame may still split; a
        // second finger needs many frames running to become a touch.
        EXPECT_LE(SplitFramesOfOneFinger(fwhm), 2) << "fwhm " << fwhm;
    }
}

TEST_F(PeakRefinerSplitTest, SplitsNothingOnTheSingleTouchPath) {
    Memory::getInstance()->senseMode = 1;
    filter->PollSlow();
    for (int i = 0; i < 50; ++i) {
        Primary(maker.Make({17.3, 19.3}));
        EXPECT_LT(filter->GetPeakFinder().GetSecondary().value, 10.0f);
    }
}

TEST_F(PeakRefinerTest, ATouchAtAnEndTeachesItsWidth) {
    // Held where the end of the line cuts the window, from a fresh library
    // (a pulse narrower than the start guess and wider ones): the cut fit
    // teaches the width by what it tells of it, also with the peak on the
    // line's first or last sample (the battery's holds 0.5 mm from an edge),
    // and the touch is then placed where it is.
    struct Case {
        double fwhm, centre;
    };
    const Case cases[] = {{1.5, 1.2}, {4.0, 1.3}, {3.0, 37.8}, {2.5, 0.09}, {3.0, 38.9}};
    for (const Case& c : cases) {
        Configure(1);
        LineMaker maker;
        maker.fwhm = c.fwhm;
        maker.noise = 0.5;
        for (int i = 0; i < 60; ++i) Primary(maker.Make({c.centre}));
        const double learned = Refiner().GetWidths().At(c.centre, kCount);
        EXPECT_NEAR(learned * kFwhmPerSigma, c.fwhm, 0.05 * c.fwhm) << c.centre;
        EXPECT_NEAR(Primary(maker.Make({c.centre})), c.centre, 0.05) << c.centre;
    }
}

TEST_F(PeakRefinerTest, ANarrowPulseBetweenTwoSamplesKeepsItsWidth) {
    // FWHM 1.5 held halfway between two samples at 2 counts tells little
    // about its width (a lesson's deviation is a fifth of the width), and
    // one fit from a width far off asks for a step far too large. The other
    // line has learned the width; this one's first lessons once took the
    // zone to two thirds of it, where every lesson that asked for the true
    // width was refused as too large a step, and the positions split
    // between two values (the battery's estimator at FWHM 1.5, seed 3:
    // 2.1 times the Cramer-Rao bound). Each hold of a few hundred frames
    // keeps the width within 8 % and the jitter at the bound.
    const double fwhm = 1.5;
    const double sigma = fwhm / kFwhmPerSigma;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Configure(1);
        PulseWidthMap other;
        other.Learn(10.0, 24, sigma, 400.0);
        filter->GetPeakFinder().GetRefiner().SetOtherLine(&other);
        LineMaker maker;
        maker.fwhm = fwhm;
        maker.noise = 2.0;
        maker.random.seed(seed);
        for (double centre : {17.5, 17.6, 18.0}) {
            std::vector<double> found;
            for (int f = 0; f < 300; ++f) found.push_back(Primary(maker.Make({centre})));
            EXPECT_NEAR(Refiner().SigmaAt(centre, kCount), sigma, 0.08 * sigma)
                << "seed " << seed << " centre " << centre;
            double mean = 0.0;
            for (std::size_t f = 100; f < found.size(); ++f) mean += found[f] / 200.0;
            double variance = 0.0;
            for (std::size_t f = 100; f < found.size(); ++f)
                variance += (found[f] - mean) * (found[f] - mean) / 199.0;
            const double bound =
                std::sqrt((4.0 + 1.0 / 12.0) / CentreInformation(fwhm, maker.height, centre));
            EXPECT_LT(std::sqrt(variance), 1.15 * bound) << "seed " << seed << " centre " << centre;
        }
        filter->GetPeakFinder().GetRefiner().SetOtherLine(nullptr);
    }
}

TEST_F(PeakRefinerTest, ALineThatLearnedNothingTakesTheOtherLinesWidth) {
    Configure(1);
    EXPECT_NEAR(Refiner().SigmaAt(5.0, kCount), PeakRefiner::kStartSigma, 1e-12);
    PulseWidthMap other;
    other.Learn(2.0, 24, 1.0, 1.0);
    other.Learn(20.0, 24, 2.0, 1.0);
    EXPECT_NEAR(other.Typical(), 1.5, 1e-12) << "the mean of the zones that learned";
    filter->GetPeakFinder().GetRefiner().SetOtherLine(&other);
    EXPECT_NEAR(Refiner().SigmaAt(5.0, kCount), 1.5, 1e-12);
    // Once this line has a width of its own, that one counts.
    LineMaker maker;
    maker.fwhm = 4.0;
    for (int i = 0; i < 20; ++i) Primary(maker.Make({20.3}));
    EXPECT_NEAR(Refiner().SigmaAt(5.0, kCount) * kFwhmPerSigma, 4.0, 0.12);
    filter->GetPeakFinder().GetRefiner().SetOtherLine(nullptr);
}

// At 4 counts the filter, made for narrow pulses, shows a wide pulse's top
// as two peaks or lets a noise peak stand above it: fitted as two pulses or
// at the noise peak, one frame in twenty landed a sample or more off (up to
// the other end of the line). Frames beyond 4 times the bound stay within
// 0.1 %, and the rest at the bound.
TEST_F(PeakRefinerTest, AWideFingerInHeavyNoiseKeepsNoTail) {
    const double noise = 4.0;
    for (double fwhm : {1.5, 2.2, 3.0, 4.0}) {
        LineMaker maker = Taught(fwhm, noise);
        int frames = 0;
        int outside = 0;
        for (double phase : {0.0, 0.25, 0.5, 0.75}) {
            const double centre = 18.0 + phase;
            const double bound = std::sqrt((noise * noise + 1.0 / 12.0) /
                                           CentreInformation(fwhm, maker.height, centre));
            double squares = 0.0;
            int inside = 0;
            for (int f = 0; f < 1000; ++f, ++frames) {
                const double error = Primary(maker.Make({centre})) - centre;
                if (std::fabs(error) > 4.0 * bound) {
                    ++outside;
                    continue;
                }
                squares += error * error;
                ++inside;
            }
            EXPECT_LT(std::sqrt(squares / inside), 1.15 * bound)
                << "fwhm " << fwhm << " phase " << phase;
        }
        EXPECT_LE(outside, frames / 1000) << "fwhm " << fwhm;
    }
}

// The filter's rows at a line's ends are cut: a wide finger within a sample
// or two of an end reads a few counts there and, at 4 counts of noise, was
// often neither candidate (finger 0.9 samples from the end, FWHM 4: about
// 3 % of frames 10 to 30 samples off). It stays the primary peak.
TEST_F(PeakRefinerTest, AWideFingerAtALinesEndStaysThePrimary) {
    const double noise = 4.0;
    for (double fwhm : {3.0, 4.0}) {
        for (double inset : {0.0, 0.9, 1.6}) {
            for (bool farEnd : {false, true}) {
                LineMaker maker = Taught(fwhm, noise);
                const double centre = farEnd ? kCount - 1.0 - inset : inset;
                int off = 0;
                const int frames = 2000;
                for (int f = 0; f < frames; ++f) {
                    if (std::fabs(Primary(maker.Make({centre})) - centre) > 3.0) ++off;
                }
                EXPECT_LE(off, frames / 1000)
                    << "fwhm " << fwhm << " centre " << centre << ": " << off << " frames off";
            }
        }
    }
}

// A narrow spike the filter ranks above a wide finger: the finger stays the
// primary peak and is fitted where it is.
TEST_F(PeakRefinerTest, ANoisePeakAboveAWideFingerGivesWay) {
    LineMaker maker;
    maker.fwhm = 4.0;
    for (int spikeAt : {6, 25, 33}) {
        Configure(1);
        Teach(maker, 18.0);
        std::vector<float> line = maker.Make({18.3});
        line[static_cast<std::size_t>(spikeAt)] += 16.0f;
        const double found = Primary(line);
        DspDualPeak unrefined;
        unrefined.push(kCount, 0, false, filter->GetOutput());
        ASSERT_EQ(unrefined.GetPrimary().index, spikeAt) << "the filter ranks the spike first";
        EXPECT_NEAR(found, 18.3, 0.05) << "spike at " << spikeAt;
    }
}
