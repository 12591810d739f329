// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OneEuroFilter.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

void OneEuroFilter::Configure(double newMinCutoff, double newBeta, double newDerivativeCutoff) {
    minCutoff = newMinCutoff;
    beta = newBeta;
    derivativeCutoff = newDerivativeCutoff;
}

double OneEuroFilter::Alpha(double cutoff, double period) {
    const double tau = 1.0 / (2.0 * kPi * cutoff);
    return 1.0 / (1.0 + tau / period);
}

void OneEuroFilter::Filter(double period, double& x, double& y) {
    if (!primed) {
        primed = true;
        samples = 1;
        speed = 0.0;
        velocityX = 0.0;
        velocityY = 0.0;
        lastX = x;
        lastY = y;
        rawX = x;
        rawY = y;
        return;
    }
    if (samples < kMaxAveraged) ++samples;
    // The velocity is filtered per axis with its sign, so that the noise of
    // a resting point averages out instead of adding up as step lengths do.
    // The cutoff comes from the speed up to the previous sample: a one-frame
    // outlier would otherwise raise the very cutoff that lets it through.
    const double cutoff = minCutoff + beta * speed;
    const double d = Alpha(derivativeCutoff, period);
    velocityX += d * ((x - rawX) / period - velocityX);
    velocityY += d * ((y - rawY) / period - velocityY);
    rawX = x;
    rawY = y;
    speed = std::hypot(velocityX, velocityY);
    double a = Alpha(cutoff, period);
    // A running mean while it remembers less than the low-pass filter would:
    // a fresh touch does not start from its first, noisiest sample.
    const double mean = 1.0 / samples;
    if (a < mean) a = mean;
    lastX += a * (x - lastX);
    lastY += a * (y - lastY);
    x = lastX;
    y = lastY;
}
