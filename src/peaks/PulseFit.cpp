// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseFit.h"

#include <cmath>

#include "PortableMath.h"
#include "VectorClones.h"
#include "VectorExp.h"

namespace {

using wren::detail::portableExp;
using wren::detail::portableLog;

constexpr int kMaxIterations = 10;
// A centre step below this (samples) ends the iterations of two pulses.
// Gauss-Newton converges quadratically here, so the centre after such a
// step is within about its square (1e-5 sample) of the optimum: far below
// any noise.
constexpr double kConverged = 0.02;
// A centre step below this (samples) ends the iterations of one pulse,
// whose step is corrected for the height it arrives at (FitSinglePulse).
// Noise on the samples bends the model's derivatives, so the iterations
// converge at about a tenth a step (pulses of FWHM 1.5 to 4, 1 to 2 counts
// of noise on a height of 40), and the centre after such a step lies about
// 1e-3 sample from the optimum on average (1e-2 at worst; 2e-3 at 4
// counts), a thirtieth of its own deviation from the noise: most fits stop
// after their first step, where a stop at 0.02 took two.
constexpr double kSingleConverged = 0.1;
// Largest centre step of one iteration, samples: keeps a poor start from
// overshooting into the next pulse.
constexpr double kMaxStep = 0.5;
constexpr int kMaxParameters = 2 * PulseFit::kMaxPulses + 2;  // centres, heights, constant, width

// std::lround without the library call, for the centres of a fit (finite and
// far inside the int range); anything else is left to std::lround. The rest
// after truncation is exact, so halves round away from zero as there.
long RoundHalfAway(double x) {
    if (!(x > -1e9 && x < 1e9)) return std::lround(x);
    const long whole = static_cast<long>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}

// The exponent factor 1 / (2 sigma^2) of a Gaussian and the factor by which
// its neighbour ratios change from one sample to the next, exp(-2 k): they
// depend on the width alone, so a fit computes them once.
struct GaussianWidth {
    explicit GaussianWidth(double sigma)
        : k(1.0 / (2.0 * sigma * sigma)), q2(portableExp(-2.0 * k)) {}
    double k;
    double q2;
};

// PulseFit::Gaussian with the width's factors given.
inline __attribute__((always_inline)) void FillGaussian(double mu, const GaussianWidth& width,
                                                        int first, int last, double* g) {
    const double k = width.k;
    const double q2 = width.q2;
    int m = static_cast<int>(RoundHalfAway(mu));
    if (m < first) m = first;
    if (m > last) m = last;
    const double u = m - mu;
    g[m - first] = portableExp(-k * u * u);
    // g(i + 1) / g(i) = exp(-k (2 (i - mu) + 1)); g(i - 1) / g(i) = exp(k (2 (i - mu) - 1)),
    // which at i = m is q2 over the first.
    double up = portableExp(-k * (2.0 * u + 1.0));
    double down = q2 / up;
    // The two sides' recurrences step together as far as both go (two
    // chains of products side by side), then the longer one alone.
    double* centre = g + (m - first);
    const int above = last - m;
    const int below = m - first;
    const int both = above < below ? above : below;
    int j = 1;
    for (; j <= both; ++j) {
        centre[j] = centre[j - 1] * up;
        up *= q2;
        centre[-j] = centre[1 - j] * down;
        down *= q2;
    }
    for (int i = j; i <= above; ++i) {
        centre[i] = centre[i - 1] * up;
        up *= q2;
    }
    for (int i = j; i <= below; ++i) {
        centre[-i] = centre[1 - i] * down;
        down *= q2;
    }
}

// Solves the n x n system a x = b in place (b becomes x) by Gaussian
// elimination. The normal matrix of a least-squares fit is symmetric positive
// definite, for which elimination without pivoting is stable. False for a
// singular system.
bool Solve(double a[kMaxParameters][kMaxParameters], double* b, int n) {
    for (int col = 0; col < n; ++col) {
        if (!(a[col][col] > 1e-300)) return false;
        const double inverse = 1.0 / a[col][col];
        for (int r = col + 1; r < n; ++r) {
            const double f = a[r][col] * inverse;
            for (int c = col + 1; c < n; ++c) a[r][c] -= f * a[col][c];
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

using wren::detail::Double4;
using wren::detail::ExpNonPositive;
using wren::detail::Long4;
typedef float Float4 __attribute__((vector_size(16)));

#define WREN_INLINE inline __attribute__((always_inline))

constexpr int kMaxBlocks = (PulseFit::kMaxSamples + 3) / 4;

// Lanes where mask is clear made +0.
#define WREN_MASKED(v, mask) ((Double4)((Long4)(v) & (mask)))

// The four lanes' sum, the same order in every lane count a processor has.
WREN_INLINE double Total(const Double4& v) {
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// *out = {Total(a), Total(b), Total(c), Total(d)}: pairs of lanes added,
// then the pairs' sums.
WREN_INLINE void Totals(const Double4& a, const Double4& b, const Double4& c, const Double4& d,
                        Double4* out) {
    const Double4 ab = __builtin_shufflevector(a, b, 0, 4, 2, 6) +
                       __builtin_shufflevector(a, b, 1, 5, 3, 7);  // a01 b01 a23 b23
    const Double4 cd =
        __builtin_shufflevector(c, d, 0, 4, 2, 6) + __builtin_shufflevector(c, d, 1, 5, 3, 7);
    *out =
        __builtin_shufflevector(ab, cd, 0, 1, 4, 5) + __builtin_shufflevector(ab, cd, 2, 3, 6, 7);
}

// The window four samples at a time: positions, readings and the lanes
// that hold a sample (a window that is not a multiple of four ends in a
// block filled up with lanes that hold none, whose every product is made
// zero).
struct Window {
    Double4 x[kMaxBlocks];
    Double4 y[kMaxBlocks];
    Long4 inside[kMaxBlocks];
    int blocks = 0;

    WREN_INLINE Window(const float* samples, int first, int count) {
        blocks = (count + 3) / 4;
        const Long4 lanes = {0, 1, 2, 3};
        for (int b = 0; b < blocks; ++b) {
            const int at = 4 * b;
            const float* from = samples + first + at;
            Float4 y4;
            if (at + 4 <= count) {
                __builtin_memcpy(&y4, from, sizeof y4);
            } else {
                // Only the samples the window has are read.
                const int left = count - at;  // 1..3
                y4 = Float4{from[0], left > 1 ? from[1] : 0.0f, left > 2 ? from[2] : 0.0f, 0.0f};
            }
            y[b] = __builtin_convertvector(y4, Double4);
            x[b] = static_cast<double>(first + at) + Double4{0.0, 1.0, 2.0, 3.0};
            inside[b] = lanes < static_cast<long long>(count - at);
        }
    }
};

// What one Gauss-Newton iteration keeps of each block for the width's sums
// after it: the offset from the centre, the Gaussian, the derivative by the
// centre and the residual.
struct BlockTerms {
    Double4 u[kMaxBlocks];
    Double4 g[kMaxBlocks];
    Double4 jm[kMaxBlocks];
    Double4 r[kMaxBlocks];
};

// The single pulse, the case of every frame: the same Gauss-Newton
// iterations as the general form below, the Gaussian's samples each from
// its own exponential, four side by side (no chain of products from one
// sample to the next), the sums of the normal equations kept in lanes of
// four and added across the lanes once, and the 3 x 3 normal equations
// solved by cofactors with one division. The width's step, when asked for,
// comes from the same cofactors: the Schur complement of the width in the
// 4 x 4 normal matrix. Built for processors with AVX2 and for the baseline,
// with the same operations in the same order: the same bits on both.
WREN_VECTOR_CLONES bool FitSinglePulse(const float* samples, int first, int last, double sigma,
                                       double start, bool wantWidthStep, PulseFit::Result* out) {
    const int count = last - first + 1;
    int near = static_cast<int>(RoundHalfAway(start));
    near = near < first ? first : (near > last ? last : near);
    double mu = start;
    double height = samples[near];
    double offset = 0.0;
    const double inverseVariance = 1.0 / (sigma * sigma);
    const double k = 0.5 * inverseVariance;  // exponent factor 1 / (2 sigma^2)
    const Window window(samples, first, count);
    const int blocks = window.blocks;
    BlockTerms terms;
    const Double4 zero = {0.0, 0.0, 0.0, 0.0};
    for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
        // Normal matrix of (mu, height, offset) and the gradient: jm, g and
        // 1 are a sample's derivatives by them, r its residual.
        Double4 mm = zero, hh = zero, bm = zero, bh = zero;
        Double4 mh = zero, rr = zero, mo = zero, ho = zero, bo = zero;
        for (int b = 0; b < blocks; ++b) {
            const Double4 u = window.x[b] - mu;
            Double4 g;
            ExpNonPositive(-k * u * u, &g);
            g = WREN_MASKED(g, window.inside[b]);
            const Double4 pulse = height * g;
            const Double4 jm = pulse * u * inverseVariance;
            const Double4 r = WREN_MASKED(window.y[b] - offset - pulse, window.inside[b]);
            mm += jm * jm;
            hh += g * g;
            bm += jm * r;
            bh += g * r;
            mh += jm * g;
            rr += r * r;
            mo += jm;
            ho += g;
            bo += r;
            terms.u[b] = u;
            terms.g[b] = g;
            terms.jm[b] = jm;
            terms.r[b] = r;
        }
        Double4 first4, second4;
        Totals(mm, hh, bm, bh, &first4);
        Totals(mh, rr, mo, ho, &second4);
        const double smm = first4[0], shh = first4[1], sbm = first4[2], sbh = first4[3];
        const double smh = second4[0], squares = second4[1], smo = second4[2], sho = second4[3];
        const double sbo = Total(bo);
        const double oo = count;
        const double c11 = shh * oo - sho * sho;
        const double c12 = sho * smo - smh * oo;
        const double c13 = smh * sho - shh * smo;
        const double det = smm * c11 + smh * c12 + smo * c13;
        if (!(det > 1e-300)) return false;
        const double inverseDet = 1.0 / det;
        const double c22 = smm * oo - smo * smo;
        const double c23 = smh * smo - smm * sho;
        const double c33 = smm * shh - smh * smh;
        const double muStep = (c11 * sbm + c12 * sbh + c13 * sbo) * inverseDet;
        const double heightStep = (c12 * sbm + c22 * sbh + c23 * sbo) * inverseDet;
        const double offsetStep = (c13 * sbm + c23 * sbh + c33 * sbo) * inverseDet;
        // The linearised model is linear in the height times the centre's
        // step: the centre's column is the derivative at the height the
        // iteration starts from. Divided by the height the same step arrives
        // at, the step loses the error of a poor starting height (the peak
        // sample's reading, low for a pulse between two samples), which
        // otherwise leaves a share of every step to the next iteration.
        const double arrived = height + heightStep;
        double step = arrived > 0.0 ? muStep * (height / arrived) : muStep;
        step = step > kMaxStep ? kMaxStep : (step < -kMaxStep ? -kMaxStep : step);
        const bool converged = std::fabs(step) < kSingleConverged;
        if (converged && wantWidthStep) {
            // The width's column of the normal matrix (js the derivative by
            // sigma) and its gradient.
            const double inverseSigma = 1.0 / sigma;
            Double4 ms = zero, hs = zero, os = zero, ss = zero, bs = zero;
            for (int b = 0; b < blocks; ++b) {
                const Double4 js = terms.jm[b] * terms.u[b] * inverseSigma;
                ms += js * terms.jm[b];
                hs += js * terms.g[b];
                os += js;
                ss += js * js;
                bs += js * terms.r[b];
            }
            Double4 width4;
            Totals(ms, hs, os, ss, &width4);
            const double sms = width4[0], shs = width4[1], sos = width4[2], sss = width4[3];
            const double sbs = Total(bs);
            // The inverse of the 3 x 3 block times the width's column.
            const double w1 = (c11 * sms + c12 * shs + c13 * sos) * inverseDet;
            const double w2 = (c12 * sms + c22 * shs + c23 * sos) * inverseDet;
            const double w3 = (c13 * sms + c23 * shs + c33 * sos) * inverseDet;
            const double information = sss - (sms * w1 + shs * w2 + sos * w3);
            const bool solved = information > 1e-300;
            out->widthStep =
                solved ? (sbs - (sms * muStep + shs * heightStep + sos * offsetStep)) / information
                       : 0.0;
            out->widthInformation = solved ? information : 0.0;
        }
        mu += step;
        height += heightStep;
        offset += offsetStep;
        if (converged) {
            if (!std::isfinite(mu) || !(height > 0.0) || !std::isfinite(offset) ||
                std::fabs(mu - start) > PulseFit::kMaxTravel)
                return false;
            out->centre[0] = mu;
            out->height[0] = height;
            out->centre[1] = 0.0;
            out->height[1] = 0.0;
            out->offset = offset;
            // What the last step leaves, as the linearised fit predicts it.
            const double left = squares - (step * sbm + heightStep * sbh + offsetStep * sbo);
            out->residualRms = std::sqrt((left > 0.0 ? left : 0.0) / (count > 3 ? count - 3 : 1));
            out->iterations = iteration;
            if (!std::isfinite(out->widthStep)) out->widthStep = 0.0;
            return true;
        }
    }
    return false;
}

// Two pulses: the general Gauss-Newton iterations on every parameter, the
// arguments checked by PulseFit::Fit.
bool FitPulses(const float* samples, int first, int last, double sigma, int pulses,
               const double* centres, PulseFit::Result* out) {
    constexpr int kMaxPulses = PulseFit::kMaxPulses;
    constexpr int kMaxSamples = PulseFit::kMaxSamples;
    constexpr double kMaxTravel = PulseFit::kMaxTravel;
    const int count = last - first + 1;
    // Parameters: centre k at 2k, height k at 2k + 1, the constant last.
    const int fitted = 2 * pulses + 1;
    double p[kMaxParameters] = {};
    for (int k = 0; k < pulses; ++k) {
        p[2 * k] = centres[k];
        int near = static_cast<int>(RoundHalfAway(centres[k]));
        near = near < first ? first : (near > last ? last : near);
        p[2 * k + 1] = samples[near];
    }
    p[fitted - 1] = 0.0;

    const double inverseVariance = 1.0 / (sigma * sigma);
    const GaussianWidth width(sigma);
    double g[kMaxPulses][kMaxSamples];
    bool converged = false;
    int iteration = 0;
    while (!converged && iteration < kMaxIterations) {
        for (int k = 0; k < pulses; ++k) FillGaussian(p[2 * k], width, first, last, g[k]);
        double normal[kMaxParameters][kMaxParameters] = {};
        double gradient[kMaxParameters] = {};
        double squares = 0.0;
        for (int i = 0; i < count; ++i) {
            double jacobian[kMaxParameters];
            double model = p[fitted - 1];
            for (int k = 0; k < pulses; ++k) {
                const double u = first + i - p[2 * k];
                const double pulse = p[2 * k + 1] * g[k][i];
                model += pulse;
                jacobian[2 * k] = pulse * u * inverseVariance;
                jacobian[2 * k + 1] = g[k][i];
            }
            jacobian[fitted - 1] = 1.0;
            const double residual = samples[first + i] - model;
            squares += residual * residual;
            for (int r = 0; r < fitted; ++r) {
                gradient[r] += jacobian[r] * residual;
                for (int c = r; c < fitted; ++c) normal[r][c] += jacobian[r] * jacobian[c];
            }
        }
        for (int r = 0; r < fitted; ++r) {
            for (int c = 0; c < r; ++c) normal[r][c] = normal[c][r];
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
        out->residualRms = std::sqrt(squares / (count > fitted ? count - fitted : 1));
    }
    if (!converged) return false;

    for (int k = 0; k < pulses; ++k) {
        if (!std::isfinite(p[2 * k]) || !(p[2 * k + 1] > 0.0) ||
            std::fabs(p[2 * k] - centres[k]) > kMaxTravel)
            return false;
        out->centre[k] = p[2 * k];
        out->height[k] = p[2 * k + 1];
    }
    out->offset = p[fitted - 1];
    out->iterations = iteration;
    return std::isfinite(out->offset);
}

}  // namespace

void PulseFit::Gaussian(double mu, double sigma, int first, int last, double* g) {
    FillGaussian(mu, GaussianWidth(sigma), first, last, g);
}

void PulseFit::CentredGaussian(double sigma, int half, double* g) {
    // Gaussian(0, sigma, -half, half) step by step: the centre sample is
    // exp(-0), exactly 1, and the first ratio up is exp(-k (2 * 0 + 1)).
    const GaussianWidth width(sigma);
    g[half] = 1.0;
    double up = portableExp(-width.k);
    double down = width.q2 / up;
    for (int i = 0; i < half; ++i) {
        g[half + i + 1] = g[half + i] * up;
        up *= width.q2;
    }
    for (int i = 0; i > -half; --i) {
        g[half + i - 1] = g[half + i] * down;
        down *= width.q2;
    }
}

bool PulseFit::LogParabola(double left, double centre, double right, double* offset,
                           double* sigma) {
    if (!(left > 0.0 && centre > 0.0 && right > 0.0)) return false;
    const double l = portableLog(left);
    const double c = portableLog(centre);
    const double r = portableLog(right);
    const double curve = l - 2.0 * c + r;  // second difference of the logs: -1 / sigma^2
    if (!(curve < 0.0)) return false;
    *offset = (l - r) / (2.0 * curve);
    *sigma = std::sqrt(-1.0 / curve);
    return true;
}

bool PulseFit::Fit(const float* samples, int first, int last, double sigma, int pulses,
                   const double* centres, Result* out, bool wantWidthStep) {
    const int count = last - first + 1;
    if (samples == nullptr || centres == nullptr || out == nullptr) return false;
    if (pulses < 1 || pulses > kMaxPulses || first < 0 || count > kMaxSamples ||
        count < pulses + 2 || !(sigma > 0.0) || !std::isfinite(sigma))
        return false;
    out->widthStep = 0.0;
    out->widthInformation = 0.0;
    for (int k = 0; k < pulses; ++k) {
        if (!std::isfinite(centres[k])) return false;
    }
    if (pulses == 1) {
        return FitSinglePulse(samples, first, last, sigma, centres[0], wantWidthStep, out);
    }
    return FitPulses(samples, first, last, sigma, pulses, centres, out);
}
