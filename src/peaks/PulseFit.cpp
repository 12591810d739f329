// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PulseFit.h"

#include <cmath>

#include "PortableMath.h"
#include "VectorClones.h"

namespace {

using wren::detail::portableExp;
using wren::detail::portableLog;

constexpr int kMaxIterations = 10;
// A centre step below this (samples) ends the iterations. Gauss-Newton
// converges quadratically here, so the centre after such a step is within
// about its square (1e-5 sample) of the optimum: far below any noise.
constexpr double kConverged = 0.02;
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

using wren::detail::Double2;
using wren::detail::Double4;
typedef long long Long4 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));

#define WREN_INLINE inline __attribute__((always_inline))

// The sums of the single-pulse normal equations over a window: jm, g and r
// are a sample's derivative by the centre, Gaussian and residual.
struct NormalSums {
    double mm = 0.0, hh = 0.0, bm = 0.0, bh = 0.0;                 // sum jm^2, g^2, jm r, g r
    double mh = 0.0, squares = 0.0, mo = 0.0, ho = 0.0, bo = 0.0;  // jm g, r^2, jm, g, r
};

// The window's sums sample by sample, two to a register: each lane takes
// the same products in the same order of the samples as a lone double
// would, so the sums are the same to the bit as sums kept one by one.
class PairedSamples {
  public:
    WREN_INLINE PairedSamples(const float* samples, int first, int count)
        : samples(samples + first), first(first), count(count) {}
    WREN_INLINE NormalSums Sum(const double* g, double mu, double height, double offset,
                               double inverseVariance) const {
        Double2 mmhh = {0.0, 0.0}, bmbh = {0.0, 0.0}, mhsq = {0.0, 0.0}, moho = {0.0, 0.0};
        double bo = 0.0;
        double x = first;  // first + i, exactly
        for (int i = 0; i < count; ++i, x += 1.0) {
            const double pulse = height * g[i];
            const double jm = pulse * (x - mu) * inverseVariance;
            const double r = samples[i] - offset - pulse;
            const Double2 a = {jm, g[i]};
            mmhh += a * a;
            bmbh += a * Double2{r, r};
            mhsq += Double2{jm, r} * Double2{g[i], r};
            moho += a;
            bo += r;
        }
        NormalSums sums;
        sums.mm = mmhh[0], sums.hh = mmhh[1], sums.bm = bmbh[0], sums.bh = bmbh[1];
        sums.mh = mhsq[0], sums.squares = mhsq[1], sums.mo = moho[0], sums.ho = moho[1];
        sums.bo = bo;
        return sums;
    }

  private:
    const float* samples;  // the window's first sample
    int first;
    int count;
};

// Lanes of two vectors picked by index (0..3 the first's, 4..7 the second's).
#if defined(__clang__) || __GNUC__ >= 12
#define WREN_PICK(x, y, a, b, c, d) __builtin_shufflevector(x, y, a, b, c, d)
#else
#define WREN_PICK(x, y, a, b, c, d) __builtin_shuffle(x, y, Long4{a, b, c, d})
#endif

// The window's sums four samples at a time, for processors with registers
// of four doubles: the products of four samples side by side, then added
// sample by sample through a 4 x 4 transpose, one register of four sums at
// a time. Each sum takes the same products in the same order of the
// samples as a lone double would, so the sums are the same to the bit as
// PairedSamples's. The last block of a window that is not a multiple of
// four is filled up with zeros (g past the window, and the residuals
// through a mask): a lane whose jm, g and r are zero adds zero, which
// changes no sum (a sum that starts at +0 is never -0). Vectors go by
// reference: passed by value they would cross between builds for
// different processors in registers only one of them has.
class BlockedSamples {
  public:
    WREN_INLINE BlockedSamples(const float* samples, int first, int count)
        : samples(samples + first),
          first(first),
          count(count),
          whole(count / 4),
          rest(count - 4 * (count / 4)) {
        const Long4 lanes = {0, 1, 2, 3};
        restMask = lanes < rest;
        for (int i = 0; i < rest; ++i) restSamples[i] = this->samples[4 * whole + i];
    }
    // g holds the window's Gaussian and room for four more.
    WREN_INLINE NormalSums Sum(double* g, double mu, double height, double offset,
                               double inverseVariance) const {
        const Double4 zeros = {0.0, 0.0, 0.0, 0.0};
        __builtin_memcpy(g + count, &zeros, sizeof zeros);
        Double4 squares = {0.0, 0.0, 0.0, 0.0};  // sum jm^2, g^2, jm r, g r
        Double4 crosses = {0.0, 0.0, 0.0, 0.0};  // sum jm g, r^2, jm, g
        double bo = 0.0;
        const Double4 steps = {0.0, 1.0, 2.0, 3.0};
        Double4 x = first + steps;  // first + i, exactly
        auto add = [&](const double* gAt, const Double4& y, const Long4& mask) {
            Double4 gb;
            __builtin_memcpy(&gb, gAt, sizeof gb);
            const Double4 pulse = height * gb;
            const Double4 jm = pulse * (x - mu) * inverseVariance;
            const Double4 r = (Double4)((Long4)(y - offset - pulse) & mask);
            AddEach(squares, jm * jm, gb * gb, jm * r, gb * r);
            AddEach(crosses, jm * gb, r * r, jm, gb);
            bo += r[0];
            bo += r[1];
            bo += r[2];
            bo += r[3];
            x += 4.0;
        };
        const Long4 all = ~Long4{};
        for (int b = 0; b < whole; ++b) {
            Float4 y;
            __builtin_memcpy(&y, samples + 4 * b, sizeof y);
            add(g + 4 * b, __builtin_convertvector(y, Double4), all);
        }
        if (rest == 1) {
            // One sample left: cheaper on its own than in a block of four (a
            // lane that sums jm or g alone multiplies it by 1 first, which is
            // exact).
            const double gi = g[count - 1];
            const double pulse = height * gi;
            const double jm = pulse * (x[0] - mu) * inverseVariance;
            const double r = restSamples[0] - offset - pulse;
            squares += Double4{jm, gi, jm, gi} * Double4{jm, gi, r, r};
            crosses += Double4{jm, r, jm, gi} * Double4{gi, r, 1.0, 1.0};
            bo += r;
        } else if (rest > 1) {
            add(g + 4 * whole, restSamples, restMask);
        }
        NormalSums sums;
        sums.mm = squares[0], sums.hh = squares[1], sums.bm = squares[2], sums.bh = squares[3];
        sums.mh = crosses[0], sums.squares = crosses[1], sums.mo = crosses[2];
        sums.ho = crosses[3], sums.bo = bo;
        return sums;
    }

  private:
    // sums[k] += a[s], b[s], c[s] or d[s] (k = 0..3) for s = 0, 1, 2, 3 in
    // turn: the four rows turned into four columns, one per sample.
    static WREN_INLINE void AddEach(Double4& sums, const Double4& a, const Double4& b,
                                    const Double4& c, const Double4& d) {
        const Double4 ab02 = WREN_PICK(a, b, 0, 4, 2, 6);
        const Double4 ab13 = WREN_PICK(a, b, 1, 5, 3, 7);
        const Double4 cd02 = WREN_PICK(c, d, 0, 4, 2, 6);
        const Double4 cd13 = WREN_PICK(c, d, 1, 5, 3, 7);
        sums += WREN_PICK(ab02, cd02, 0, 1, 4, 5);
        sums += WREN_PICK(ab13, cd13, 0, 1, 4, 5);
        sums += WREN_PICK(ab02, cd02, 2, 3, 6, 7);
        sums += WREN_PICK(ab13, cd13, 2, 3, 6, 7);
    }

    const float* samples;  // the window's first sample
    int first;
    int count;
    int whole;  // blocks of four samples
    int rest;   // samples after them, 0..3
    Long4 restMask = {0, 0, 0, 0};
    Double4 restSamples = {0.0, 0.0, 0.0, 0.0};
};

// The single pulse, the case of every frame, with the sums in registers and
// the 3 x 3 normal equations solved in closed form: the same Gauss-Newton
// iterations as the general form below, at a fraction of its cost. Window
// is PairedSamples or BlockedSamples: the same sums, to the bit.
template <class Window>
WREN_INLINE bool FitSinglePulseWith(const float* samples, int first, int last, double sigma,
                                    double start, bool wantWidthStep, PulseFit::Result* out) {
    const int count = last - first + 1;
    int near = static_cast<int>(RoundHalfAway(start));
    near = near < first ? first : (near > last ? last : near);
    double mu = start;
    double height = samples[near];
    double offset = 0.0;
    const double inverseVariance = 1.0 / (sigma * sigma);
    const GaussianWidth width(sigma);
    const Window window(samples, first, count);
    double g[PulseFit::kMaxSamples + 4];
    for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
        FillGaussian(mu, width, first, last, g);
        // Normal matrix of (mu, height, offset) and the gradient.
        const NormalSums sums = window.Sum(g, mu, height, offset, inverseVariance);
        const double mm = sums.mm, hh = sums.hh, bm = sums.bm, bh = sums.bh, mh = sums.mh;
        const double squares = sums.squares, mo = sums.mo, ho = sums.ho, bo = sums.bo;
        const double oo = count;
        const double c11 = hh * oo - ho * ho;
        const double c12 = ho * mo - mh * oo;
        const double c13 = mh * ho - hh * mo;
        const double det = mm * c11 + mh * c12 + mo * c13;
        if (!(det > 1e-300)) return false;
        const double c22 = mm * oo - mo * mo;
        const double c23 = mh * mo - mm * ho;
        const double c33 = mm * hh - mh * mh;
        double step = (c11 * bm + c12 * bh + c13 * bo) / det;
        const double heightStep = (c12 * bm + c22 * bh + c23 * bo) / det;
        const double offsetStep = (c13 * bm + c23 * bh + c33 * bo) / det;
        if (step > kMaxStep) step = kMaxStep;
        if (step < -kMaxStep) step = -kMaxStep;
        const bool converged = std::fabs(step) < kConverged;
        if (converged && wantWidthStep) {
            double a[kMaxParameters][kMaxParameters] = {
                {mm, mh, mo, 0.0}, {mh, hh, ho, 0.0}, {mo, ho, oo, 0.0}, {0.0, 0.0, 0.0, 0.0}};
            double b[kMaxParameters] = {bm, bh, bo, 0.0};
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
            a[3][0] = a[0][3];
            a[3][1] = a[1][3];
            a[3][2] = a[2][3];
            // Elimination leaves the Schur complement of the width in the
            // last pivot.
            const bool solved = Solve(a, b, 4);
            out->widthStep = solved ? b[3] : 0.0;
            out->widthInformation = solved ? a[3][3] : 0.0;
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
            const double left = squares - (step * bm + heightStep * bh + offsetStep * bo);
            out->residualRms = std::sqrt((left > 0.0 ? left : 0.0) / (count > 3 ? count - 3 : 1));
            out->iterations = iteration;
            if (!std::isfinite(out->widthStep)) out->widthStep = 0.0;
            return true;
        }
    }
    return false;
}

// Built for processors with AVX2 and for the baseline, the one to run chosen
// when the library is loaded: blocks of four samples where four doubles fit
// a register, pairs elsewhere (where the blocks' transposes cost more than
// they save).
#ifdef WREN_VECTOR_VERSIONS
__attribute__((target("avx2"))) bool FitSinglePulse(const float* samples, int first, int last,
                                                    double sigma, double start, bool wantWidthStep,
                                                    PulseFit::Result* out) {
    return FitSinglePulseWith<BlockedSamples>(samples, first, last, sigma, start, wantWidthStep,
                                              out);
}
__attribute__((target("default")))
#endif
bool FitSinglePulse(const float* samples, int first, int last, double sigma, double start,
                    bool wantWidthStep, PulseFit::Result* out) {
    return FitSinglePulseWith<PairedSamples>(samples, first, last, sigma, start, wantWidthStep,
                                             out);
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
