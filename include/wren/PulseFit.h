// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Least-squares fit of one or two Gaussian pulses of a common, known width on
// a constant, to a stretch of one unfiltered sensor line:
//
//   y(i) = c + sum over pulses k of A_k exp(-(i - mu_k)^2 / (2 sigma^2))
//
// with i the sample index. Gauss-Newton iterations on (mu_k, A_k, c), started
// from the given centres, the heights and the constant solved with them,
// until a centre step is below 0.1 sample for one pulse (its step corrected
// for the height it arrives at; the centre is then about 1e-3 sample from
// the optimum at 1 to 2 counts of noise on a finger's 40, most fits taking
// one step) and 0.02 sample for two. For white noise on the samples this is
// the maximum-likelihood estimate of the centres, whose variance reaches the
// Cramer-Rao bound; the three-point parabola of the peak finder reaches
// about half that efficiency.
//
// Samples that do not exist (beyond the line's ends) are simply not in the
// sum: the model pulse extends past the end, so a touch whose pulse is cut by
// the end of the line is located without the pull towards the inside that a
// fit of the cut shape has.
//
// Alongside, for a single pulse, the Gauss-Newton step that a fit with the
// width free would take on sigma (widthStep, samples) at the fitted point:
// zero on average at the true width, so it lets a caller learn the width.
//
// Everything in double, no allocation; at most kMaxSamples samples.
class PulseFit {
  public:
    static constexpr int kMaxPulses = 2;
    static constexpr int kMaxSamples = 40;

    struct Result {
        double centre[kMaxPulses] = {0.0, 0.0};  // mu_k, samples from sample 0
        double height[kMaxPulses] = {0.0, 0.0};  // A_k, line units
        double offset = 0.0;                     // c, line units
        double widthStep = 0.0;                  // Gauss-Newton step on sigma, samples (one pulse)
        // What the samples tell about sigma once the centre, height and
        // constant are fitted with it (with widthStep; one pulse): the
        // Schur complement of sigma in the normal matrix, line units squared
        // per sample squared. noise variance / widthInformation is the
        // variance of sigma + widthStep (the Cramer-Rao bound of the width).
        double widthInformation = 0.0;
        double residualRms = 0.0;  // scatter of the samples about the fit, line units
        int iterations = 0;        // Gauss-Newton steps taken
    };

    // Fits `pulses` (1 or 2) pulses of standard deviation sigma (samples,
    // above 0) to samples[first..last] (0 <= first <= last, at most
    // kMaxSamples samples, at least pulses + 2), starting from centres[0..].
    // Returns false, leaving *out unspecified, when the arguments are out of
    // range, the fit does not converge to positive heights, or a centre
    // moves more than kMaxTravel samples from its start.
    // widthStep is computed only when wantWidthStep is set (and is 0 else).
    static bool Fit(const float* samples, int first, int last, double sigma, int pulses,
                    const double* centres, Result* out, bool wantWidthStep = false);

    // Three-point Gaussian interpolation (Caruana's log-parabola): the centre
    // (samples from the middle sample) and the standard deviation (samples)
    // of the Gaussian through three positive samples, the middle one the
    // largest. False when a sample is not positive or the logs do not curve
    // down.
    static bool LogParabola(double left, double centre, double right, double* offset,
                            double* sigma);

    // exp(-(i - mu)^2 / (2 sigma^2)) for i = first..last into g[0..], built
    // outwards from the sample nearest mu with three exponentials in all
    // (each step multiplies by a ratio that itself changes by a constant
    // factor).
    static void Gaussian(double mu, double sigma, int first, int last, double* g);
    // Gaussian(0, sigma, -half, half, g), the same values to the bit, with
    // two exponentials instead of three (half >= 0).
    static void CentredGaussian(double sigma, int half, double* g);

    static constexpr double kMaxTravel = 2.0;  // samples a centre may move from its start
};
