// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// One-euro filter: Casiez, Roussel, Vogel, "1 Euro Filter: A Simple
// Speed-based Low-pass Filter for Noisy Input in Interactive Systems",
// CHI 2012. A first-order low-pass filter whose cutoff rises with the
// pointer's speed: a slow or resting pointer is smoothed hard (little
// jitter), a fast one lightly (little lag).
//
// Per sample n (1 the first after construction or Reset()), with the sample
// period T (seconds) and alpha(fc) = 1 / (1 + 1 / (2 pi fc T)):
//   fc     = minCutoff + beta |v_prev|
//   v      = alpha(derivativeCutoff) (p - p_prev) / T + (1 - alpha(derivativeCutoff)) v_prev
//   a      = max(alpha(fc), 1 / n)      (1 / n capped at 1 / kMaxAveraged)
//   p_filt = a p + (1 - a) p_filt_prev
// with p = (x, y) and v its velocity, filtered per axis with its sign (the
// filtered derivative of the paper), so that the noise of a resting point
// averages out rather than adding up as step lengths would, and the
// cutoff from the velocity up to the previous sample, so that a one-frame
// outlier does not raise the cutoff that lets it through (the paper's form
// takes the cutoff from the velocity through the same sample). Both axes
// share
// the cutoff, taken from the speed of the point, so the filtered point lags
// along its path and a straight line stays straight. The 1 / n term makes
// the first samples of a touch a running mean, until the low-pass filter
// remembers more than that mean does: a fresh touch does not start from its
// first, noisiest sample and creep from there. The first sample is passed
// through as it is, with speed 0.
//
// Noise dead band: the speed that raises the cutoff is the speed beyond
// what the position noise alone would show, fc = minCutoff + beta
// max(|v_prev| - kBandWidth sd_v, 0) (kBandWidth 2), with sd_v the filtered velocity's
// standard deviation for white position noise of variance s^2 per axis,
// sd_v = (d / T) sqrt(2 s^2 / (2 - d)), d = alpha(derivativeCutoff). The
// noise comes from the inputs' second differences p_n - 2 p_(n-1) +
// p_(n-2), which are zero at rest and in steady motion and have variance
// 6 s^2 for white noise: s is the median of their magnitudes over the last
// kNoiseSamples, over 0.6745 sqrt(6) (the median of |N(0, 1)| is 0.6745).
// A median, so that the jumps of a few frames (a repaired sample that
// flips) do not widen the band; it is kept over Reset(), a touch's noise
// being the sensor's. Until kMinNoiseSamples second differences have come
// the band is 0.
class OneEuroFilter {
  public:
    // Samples the running mean of a touch's start takes at most.
    static constexpr int kMaxAveraged = 1000;
    // Second differences the noise estimate takes its median of, per axis.
    static constexpr int kNoiseSamples = 64;
    // Second differences before the dead band opens.
    static constexpr int kMinNoiseSamples = 8;
    // Width of the dead band, velocity noise standard deviations.
    static constexpr double kBandWidth = 2.0;

    // minCutoff and derivativeCutoff in Hz (above 0), beta in Hz per unit of
    // speed (units of x and y per second, at least 0).
    void Configure(double minCutoff, double beta, double derivativeCutoff);
    // Starts afresh with the next sample.
    void Reset() { primed = false; }
    // Filters one sample (x, y) taken period seconds (above 0) after the
    // previous one, in place.
    void Filter(double period, double& x, double& y);

    // The smoothing factor of a first-order low-pass filter of cutoff Hz at
    // this sample period (seconds).
    static double Alpha(double cutoff, double period);
    // The speed estimate after the last sample, units per second.
    double Speed() const { return speed; }
    // The position noise estimate, standard deviation per axis, units; 0
    // until kMinNoiseSamples second differences have come.
    double NoiseDeviation() const;

  private:
    double minCutoff = 1.0;         // Hz
    double beta = 0.0;              // Hz per (unit / s)
    double derivativeCutoff = 1.0;  // Hz
    bool primed = false;            // a previous sample exists
    double lastX = 0.0;             // previous filtered sample
    double lastY = 0.0;
    double rawX = 0.0;  // previous sample as it came
    double rawY = 0.0;
    double speed = 0.0;      // filtered speed, units per second
    double velocityX = 0.0;  // filtered velocity, units per second
    double velocityY = 0.0;
    int samples = 0;  // samples since the reset, up to kMaxAveraged
    // Derived from the period (seconds) of the last sample: the derivative's
    // smoothing factor, 1 / period, and the dead band's width per unit of
    // position noise (units per second per unit).
    double periodInUse = 0.0;
    double derivativeAlpha = 0.0;
    double inversePeriod = 0.0;
    double bandPerNoise = 0.0;

    // The magnitudes of one axis's last kNoiseSamples second differences,
    // in arrival order and sorted, for their running median.
    struct MedianWindow {
        float ring[kNoiseSamples] = {};
        float sorted[kNoiseSamples] = {};
        int next = 0;   // ring slot written next
        int count = 0;  // values held, up to kNoiseSamples
        void Add(float value);
        double Median() const;
    };
    void TrackNoise(double x, double y);
    MedianWindow noiseX;
    MedianWindow noiseY;
    int rawCount = 0;     // inputs since the reset, up to 2, for the second differences
    double olderX = 0.0;  // the input before rawX
    double olderY = 0.0;
};
