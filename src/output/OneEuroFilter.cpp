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
        speed = 0.0;
        lastX = x;
        lastY = y;
        rawX = x;
        rawY = y;
        return;
    }
    const double step = std::hypot(x - rawX, y - rawY);
    rawX = x;
    rawY = y;
    const double d = Alpha(derivativeCutoff, period);
    speed = d * (step / period) + (1.0 - d) * speed;
    const double a = Alpha(minCutoff + beta * speed, period);
    lastX = a * x + (1.0 - a) * lastX;
    lastY = a * y + (1.0 - a) * lastY;
    x = lastX;
    y = lastY;
}
