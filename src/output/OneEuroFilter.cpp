// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "OneEuroFilter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// sqrt(6) times the median of |N(0, 1)|: the median magnitude of the second
// difference of white noise of unit variance.
constexpr double kMedianToDeviation = 0.6744897501960817 * 2.449489742783178;

}  // namespace

void OneEuroFilter::Configure(double newMinCutoff, double newBeta, double newDerivativeCutoff) {
    minCutoff = newMinCutoff;
    beta = newBeta;
    derivativeCutoff = newDerivativeCutoff;
    periodInUse = 0.0;  // the derivative's factor from the new cutoff
}

double OneEuroFilter::Alpha(double cutoff, double period) {
    // 1 / (1 + tau / T) with tau = 1 / (2 pi fc), in one division.
    const double turns = 2.0 * kPi * cutoff * period;
    return turns / (turns + 1.0);
}

namespace {

// The number of values in sorted[0..kNoiseSamples) below value (less: true)
// or not above it (less: false): a binary search without branches, the
// window's size being a power of two. The halving steps leave 0..size - 1;
// the last comparison adds the case of every value counted.
int RankIn(const float* sorted, float value, bool less) {
    static_assert((OneEuroFilter::kNoiseSamples & (OneEuroFilter::kNoiseSamples - 1)) == 0,
                  "the search halves a power of two");
    auto counted = [&](float probe) { return less ? probe < value : !(value < probe); };
    int rank = 0;
    for (int step = OneEuroFilter::kNoiseSamples / 2; step > 0; step /= 2) {
        rank += counted(sorted[rank + step - 1]) ? step : 0;
    }
    return rank + (counted(sorted[rank]) ? 1 : 0);
}

}  // namespace

void OneEuroFilter::MedianWindow::Add(float value) {
    // Fixed storage, the sorted copy updated in place. Once the window is
    // full the oldest value leaves it as the new one comes, and only the
    // values between the two places move, by one, the way they must for
    // the copy to stay sorted: the same copy as dropping the one and then
    // inserting the other, in a third of the moves on average.
    if (count < kNoiseSamples) {
        float* at = std::upper_bound(sorted, sorted + count, value);
        std::copy_backward(at, sorted + count, sorted + count + 1);
        *at = value;
        ++count;
    } else {
        // out: the place of a copy of the oldest value. in: how many values
        // are not above the new one, which is past out exactly when the new
        // value is not below the oldest (the values between then move down,
        // else up).
        const float oldest = ring[next];
        const int out = RankIn(sorted, oldest, true);
        const int in = RankIn(sorted, value, false);
        if (in > out) {
            std::copy(sorted + out + 1, sorted + in, sorted + out);
            sorted[in - 1] = value;
        } else {
            std::copy_backward(sorted + in, sorted + out, sorted + out + 1);
            sorted[in] = value;
        }
    }
    ring[next] = value;
    next = next + 1 == kNoiseSamples ? 0 : next + 1;
}

double OneEuroFilter::MedianWindow::Median() const {
    // A full window, the case of every frame once a touch has lasted.
    constexpr int kHalf = kNoiseSamples / 2;
    if (count == kNoiseSamples)
        return 0.5 * (static_cast<double>(sorted[kHalf - 1]) + sorted[kHalf]);
    if (count == 0) return 0.0;
    const int half = count / 2;
    if (count % 2 == 1) return sorted[half];
    return 0.5 * (static_cast<double>(sorted[half - 1]) + sorted[half]);
}

double OneEuroFilter::NoiseDeviation() const {
    if (noiseX.count < kMinNoiseSamples) return 0.0;
    // Both axes share the cutoff: the larger noise sets the band.
    return std::max(noiseX.Median(), noiseY.Median()) / kMedianToDeviation;
}

void OneEuroFilter::TrackNoise(double x, double y) {
    if (rawCount == 2) {
        noiseX.Add(static_cast<float>(std::fabs(x - 2.0 * rawX + olderX)));
        noiseY.Add(static_cast<float>(std::fabs(y - 2.0 * rawY + olderY)));
    } else {
        ++rawCount;
    }
    olderX = rawX;
    olderY = rawY;
}

void OneEuroFilter::Filter(double period, double& x, double& y) {
    if (!primed) {
        primed = true;
        rawCount = 1;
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
    // What depends on the period alone, computed again only when it
    // changes (the frame period, fixed between slow polls).
    if (!(period == periodInUse)) {
        periodInUse = period;
        derivativeAlpha = Alpha(derivativeCutoff, period);
        inversePeriod = 1.0 / period;
        bandPerNoise =
            kBandWidth * (derivativeAlpha / period) * std::sqrt(2.0 / (2.0 - derivativeAlpha));
    }
    const double d = derivativeAlpha;
    const double band = bandPerNoise * NoiseDeviation();
    const double cutoff = minCutoff + beta * std::max(speed - band, 0.0);
    TrackNoise(x, y);
    velocityX += d * ((x - rawX) * inversePeriod - velocityX);
    velocityY += d * ((y - rawY) * inversePeriod - velocityY);
    rawX = x;
    rawY = y;
    // Not std::hypot: the C library's differs between targets in the last
    // bit (glibc's aarch64 build from its x86-64 one), and the speed sets
    // every later cutoff. A pointer's velocity is far from overflow.
    speed = std::sqrt(velocityX * velocityX + velocityY * velocityY);
    double a = Alpha(cutoff, period);
    // A running mean while it remembers less than the low-pass filter would:
    // a fresh touch does not start from its first, noisiest sample.
    if (a * samples < 1.0) a = 1.0 / samples;
    lastX += a * (x - lastX);
    lastY += a * (y - lastY);
    x = lastX;
    y = lastY;
}
