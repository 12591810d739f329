// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "VectorClones.h"

namespace wren::detail {

typedef long long Long4 __attribute__((vector_size(32)));

// *out = exp(t) in each of four lanes, for t <= 0: within 4e-16 of std::exp
// (relative) for -700 <= t <= 0, and exactly 0 below -700, for -inf and for
// NaN. t above 0 is not taken. Inline, so that it is built for whichever
// processor its caller is built for; the same IEEE operations in the same
// order on every processor (no fused multiply-add, no library call), so the
// same bits everywhere. Vectors go by reference: passed by value they would
// cross between builds for different processors in registers only one of
// them has.
//
// Cody and Waite's range reduction (Cody and Waite, "Software Manual for the
// Elementary Functions", 1980): t = n ln 2 + r with n the nearest integer to
// t / ln 2 and |r| <= ln 2 / 2, ln 2 split into a part of 32 significant bits
// (n times it is exact) and the rest; then exp(t) = 2^n exp(r), 2^n added to
// the result's exponent field. exp(r) by a polynomial of degree 11 near its
// Chebyshev approximation on [-ln 2 / 2, ln 2 / 2] (error below 2e-17 before
// rounding), evaluated by Estrin's scheme (pairs of terms, then pairs of
// pairs: a shorter chain of dependent operations than Horner's).
inline __attribute__((always_inline)) void ExpNonPositive(const Double4& t, Double4* out) {
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2High = 6.93147180369123816490e-01;  // 32 significant bits
    constexpr double kLn2Low = 1.90821492927058770002e-10;   // ln 2 - kLn2High
    // 1.5 * 2^52: adding it rounds to an integer, which then stands in the
    // low bits of the sum's mantissa.
    constexpr double kShift = 6755399441055744.0;
    constexpr double c0 = 1.0, c1 = 1.0, c2 = 0.5000000000000019, c3 = 0.1666666666666668;
    constexpr double c4 = 0.0416666666664881, c5 = 0.008333333333319601;
    constexpr double c6 = 0.0013888888952314775, c7 = 0.00019841269890047113;
    constexpr double c8 = 2.4801485482328494e-05, c9 = 2.755724091857897e-06;
    constexpr double c10 = 2.763263963904103e-07, c11 = 2.5110037605963777e-08;
    const Long4 inRange = t >= -700.0;  // false for NaN too
    const Double4 shifted = t * kLog2e + kShift;
    const Double4 n = shifted - kShift;
    const Double4 r = (t - n * kLn2High) - n * kLn2Low;
    const Double4 r2 = r * r;
    const Double4 r4 = r2 * r2;
    const Double4 r8 = r4 * r4;
    const Double4 p01 = c0 + c1 * r, p23 = c2 + c3 * r, p45 = c4 + c5 * r;
    const Double4 p67 = c6 + c7 * r, p89 = c8 + c9 * r, p1011 = c10 + c11 * r;
    const Double4 p03 = p01 + p23 * r2, p47 = p45 + p67 * r2, p811 = p89 + p1011 * r2;
    const Double4 p = (p03 + p47 * r4) + p811 * r8;
    // 2^n: n into the exponent field (the shifted sum's low bits hold n in
    // two's complement; shifted left by 52 they add n to the exponent).
    const Long4 scaled = (Long4)p + ((Long4)shifted << 52);
    *out = (Double4)(scaled & inRange);
}

}  // namespace wren::detail
