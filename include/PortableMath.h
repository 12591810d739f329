// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace wren::detail {

// 2^(j / 64) for j = 0..63, each rounded to the nearest double.
inline constexpr double kExp2Sixty4ths[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};

// 2^m for a normal exponent m (-1022..1023), from its bits.
inline double PowerOfTwo(int m) {
    const std::uint64_t bits = static_cast<std::uint64_t>(m + 1023) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// e^x, the same to the bit on every target: only IEEE additions and
// multiplications in a fixed order (the library builds with
// -ffp-contract=off), where the C library's exp differs from one build to
// another in the last bit now and then (glibc's x86-64 build for processors
// with FMA and its aarch64 build against its armhf build and its x86-64
// build for processors without): a pulse fit whose every Gaussian sample
// came from there took a different path on 32-bit ARM. Within 1 ulp of e^x.
//
// Tang's table-driven method (P. T. P. Tang, ACM TOMS 15(2), 1989): x = (64
// m + j) ln2 / 64 + r with |r| <= ln2 / 128, e^x = 2^m 2^(j/64) e^r, e^r
// from its Taylor series to r^5 (the next term is below 4e-17). ln2 / 64 is
// split so that n times its high part is exact (Cody and Waite). NaN gives
// NaN, beyond the range of a double 0 or +infinity.
inline double portableExp(double x) {
    if (!(x > -745.2)) return x == x ? 0.0 : x;
    if (x > 0x1.62e42fefa39efp+9) return HUGE_VAL;  // ln of the largest double
    constexpr double kSixty4PerLn2 = 0x1.71547652b82fep+6;
    constexpr double kLn2Per64High = 0x1.62e42fee00000p-7;
    constexpr double kLn2Per64Low = 0x1.a39ef35793c76p-39;
    // Adding 1.5 2^52 rounds to the nearest integer (ties to even): the
    // default rounding, exact below 2^51.
    constexpr double kRound = 0x1.8p52;
    const double n = (x * kSixty4PerLn2 + kRound) - kRound;
    const double r = (x - n * kLn2Per64High) - n * kLn2Per64Low;
    const int whole = static_cast<int>(n);  // |n| < 2^17
    const int j = whole & 63;
    const int m = (whole - j) / 64;
    const double t = kExp2Sixty4ths[j];
    const double p = r + r * r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0))));
    const double y = t + t * p;
    if (m >= -1022 && m <= 1023) return y * PowerOfTwo(m);
    // Results near the ends of the range: in two steps, each by a normal
    // power of two.
    const int half = m / 2;
    return y * PowerOfTwo(half) * PowerOfTwo(m - half);
}

// ln x, the same to the bit on every target, for the same reason as
// portableExp (glibc's log differs between its builds too). Within 2 ulp of
// ln x.
//
// x = 2^k (1 + f) with 1 + f in [sqrt(1/2), sqrt(2)), ln(1 + f) = 2
// artanh(s) with s = f / (2 + f), |s| < 0.172, from its series to s^21 (the
// next term is below 1e-17 of the sum), arranged as in fdlibm's log; k ln2
// is added in two parts (Cody and Waite). NaN and x < 0 give NaN, 0 gives
// -infinity, +infinity itself.
inline double portableLog(double x) {
    if (!(x > 0.0) || x == HUGE_VAL) {
        if (x == 0.0) return -HUGE_VAL;
        return x == HUGE_VAL ? x : std::numeric_limits<double>::quiet_NaN();
    }
    constexpr double kLn2High = 0x1.62e42fee00000p-1;
    constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
    int k = 0;
    if (x < 0x1p-1022) {  // subnormal: made normal by an exact scaling
        x *= 0x1p54;
        k = -54;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    k += static_cast<int>(bits >> 52) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;  // 1 <= m < 2
    double m = 0.0;
    std::memcpy(&m, &bits, sizeof m);
    if (m > 0x1.6a09e667f3bcdp+0) {  // sqrt(2)
        m *= 0.5;
        ++k;
    }
    // ln(1 + f) = f - (f^2 / 2 - s (f^2 / 2 + R)), R = 2 (z / 3 + z^2 / 5
    // + ...) with z = s^2: the large terms first and exact or nearly so.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    constexpr double kTwoPerOdd[10] = {2.0 / 3,  2.0 / 5,  2.0 / 7,  2.0 / 9,  2.0 / 11,
                                       2.0 / 13, 2.0 / 15, 2.0 / 17, 2.0 / 19, 2.0 / 21};
    double r = kTwoPerOdd[9];
    for (int term = 8; term >= 0; --term) r = kTwoPerOdd[term] + z * r;
    r *= z;
    const double halfSquare = 0.5 * f * f;
    const double lnM = f - (halfSquare - s * (halfSquare + r));
    return k * kLn2High + (k * kLn2Low + lnM);
}

}  // namespace wren::detail
