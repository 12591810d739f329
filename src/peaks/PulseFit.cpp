// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseFit.h"

#include <cmath>

namespace {

constexpr int kMaxIterations = 10;
// A centre step below this (samples) ends the iterations: far below any
// noise the line can have.
constexpr double kConverged = 1e-4;
// Largest centre step of one iteration, samples: keeps a poor start from
// overshooting into the next pulse.
constexpr double kMaxStep = 0.5;
constexpr int kMaxParameters = 2 * PulseFit::kMaxPulses + 2;  // centres, heights, constant, width

// Solves the n x n system a x = b in place (b becomes x) by Gaussian
// elimination with partial pivoting. False for a singular system.
bool Solve(double a[kMaxParameters][kMaxParameters], double* b, int n) {
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        if (!(std::fabs(a[pivot][col]) > 1e-300)) return false;
        if (pivot != col) {
            for (int c = 0; c < n; ++c) {
                const double t = a[col][c];
                a[col][c] = a[pivot][c];
                a[pivot][c] = t;
            }
            const double t = b[col];
            b[col] = b[pivot];
            b[pivot] = t;
        }
        for (int r = col + 1; r < n; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < n; ++c) a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int c = r + 1; c < n; ++c) s -= a[r][c] * b[c];
        b[r] = s / a[r][r];
    }
    return true;
}

}  // namespace

void PulseFit::Gaussian(double mu, double sigma, int first, int last, double* g) {
    const double k = 1.0 / (2.0 * sigma * sigma);
    const double q2 = std::exp(-2.0 * k);  // how each ratio changes from one step to the next
    int m = static_cast<int>(std::lround(mu));
    if (m < first) m = first;
    if (m > last) m = last;
    const double u = m - mu;
    g[m - first] = std::exp(-k * u * u);
    // g(i + 1) / g(i) = exp(-k (2 (i - mu) + 1)); g(i - 1) / g(i) = exp(k (2 (i - mu) - 1)).
    double up = std::exp(-k * (2.0 * u + 1.0));
    for (int i = m; i < last; ++i) {
        g[i + 1 - first] = g[i - first] * up;
        up *= q2;
    }
    double down = std::exp(k * (2.0 * u - 1.0));
    for (int i = m; i > first; --i) {
        g[i - 1 - first] = g[i - first] * down;
        down *= q2;
    }
}

bool PulseFit::LogParabola(double left, double centre, double right, double* offset,
                           double* sigma) {
    if (!(left > 0.0 && centre > 0.0 && right > 0.0)) return false;
    const double l = std::log(left);
    const double c = std::log(centre);
    const double r = std::log(right);
    const double curve = l - 2.0 * c + r;  // second difference of the logs: -1 / sigma^2
    if (!(curve < 0.0)) return false;
    *offset = (l - r) / (2.0 * curve);
    *sigma = std::sqrt(-1.0 / curve);
    return true;
}

bool PulseFit::Fit(const float* samples, int first, int last, double sigma, int pulses,
                   const double* centres, Result* out) {
    const int count = last - first + 1;
    if (samples == nullptr || centres == nullptr || out == nullptr) return false;
    if (pulses < 1 || pulses > kMaxPulses || first < 0 || count > kMaxSamples ||
        count < pulses + 2 || !(sigma > 0.0) || !std::isfinite(sigma))
        return false;

    // Parameters: centre k at 2k, height k at 2k + 1, the constant at 2P, and
    // (for the width step only) sigma at 2P + 1.
    const int fitted = 2 * pulses + 1;
    const int all = pulses == 1 ? fitted + 1 : fitted;
    double p[kMaxParameters] = {};
    for (int k = 0; k < pulses; ++k) {
        if (!std::isfinite(centres[k])) return false;
        p[2 * k] = centres[k];
        int near = static_cast<int>(std::lround(centres[k]));
        near = near < first ? first : (near > last ? last : near);
        p[2 * k + 1] = samples[near];
    }
    p[fitted - 1] = 0.0;

    const double inverseVariance = 1.0 / (sigma * sigma);
    double g[kMaxPulses][kMaxSamples];
    bool converged = false;
    int iteration = 0;
    while (!converged && iteration < kMaxIterations) {
        for (int k = 0; k < pulses; ++k) Gaussian(p[2 * k], sigma, first, last, g[k]);
        double normal[kMaxParameters][kMaxParameters] = {};
        double gradient[kMaxParameters] = {};
        double squares = 0.0;
        for (int i = 0; i < count; ++i) {
            double jacobian[kMaxParameters];
            double model = p[fitted - 1];
            double widthSlope = 0.0;
            for (int k = 0; k < pulses; ++k) {
                const double u = first + i - p[2 * k];
                const double pulse = p[2 * k + 1] * g[k][i];
                model += pulse;
                jacobian[2 * k] = pulse * u * inverseVariance;
                jacobian[2 * k + 1] = g[k][i];
                widthSlope += pulse * u * u * inverseVariance / sigma;
            }
            jacobian[fitted - 1] = 1.0;
            if (all > fitted) jacobian[fitted] = widthSlope;
            const double residual = samples[first + i] - model;
            squares += residual * residual;
            for (int r = 0; r < all; ++r) {
                gradient[r] += jacobian[r] * residual;
                for (int c = r; c < all; ++c) normal[r][c] += jacobian[r] * jacobian[c];
            }
        }
        for (int r = 0; r < all; ++r) {
            for (int c = 0; c < r; ++c) normal[r][c] = normal[c][r];
        }
        // The width column is only for the width step: the fit keeps sigma.
        double full[kMaxParameters][kMaxParameters];
        double fullGradient[kMaxParameters];
        for (int r = 0; r < all; ++r) {
            fullGradient[r] = gradient[r];
            for (int c = 0; c < all; ++c) full[r][c] = normal[r][c];
        }
        if (!Solve(normal, gradient, fitted)) return false;
        double largest = 0.0;
        for (int k = 0; k < pulses; ++k) {
            double step = gradient[2 * k];
            if (step > kMaxStep) step = kMaxStep;
            if (step < -kMaxStep) step = -kMaxStep;
            gradient[2 * k] = step;
            if (std::fabs(step) > largest) largest = std::fabs(step);
        }
        for (int r = 0; r < fitted; ++r) p[r] += gradient[r];
        ++iteration;
        converged = largest < kConverged;
        const int freedom = count - fitted;
        out->residualRms = std::sqrt(squares / (freedom > 0 ? freedom : 1));
        if (converged && all > fitted) {
            out->widthStep = Solve(full, fullGradient, all) ? fullGradient[fitted] : 0.0;
        }
    }
    if (!converged) return false;

    for (int k = 0; k < pulses; ++k) {
        if (!std::isfinite(p[2 * k]) || !(p[2 * k + 1] > 0.0) ||
            std::fabs(p[2 * k] - centres[k]) > kMaxTravel)
            return false;
        out->centre[k] = p[2 * k];
        out->height[k] = p[2 * k + 1];
    }
    if (pulses == 1) {
        out->centre[1] = 0.0;
        out->height[1] = 0.0;
        if (!std::isfinite(out->widthStep)) out->widthStep = 0.0;
    } else {
        out->widthStep = 0.0;
    }
    out->offset = p[fitted - 1];
    out->iterations = iteration;
    return std::isfinite(out->offset);
}
