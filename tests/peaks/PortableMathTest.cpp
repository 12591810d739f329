// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "RecordDigest.h"

namespace {

using wren::detail::kExp2Sixty4ths;
using wren::detail::portableExp;
using wren::detail::portableLog;

// Units in the last place of a double of the size of value.
double Ulp(double value) {
    return std::nextafter(value, HUGE_VAL) - value;
}

// x from lo to hi in steps of an irrational share of the range, so that
// every table entry and every rest r is met.
template <typename F>
void Sweep(double lo, double hi, int steps, F f) {
    const double step = (hi - lo) * 0.6180339887498949 / steps;
    double x = lo;
    for (int i = 0; i < steps; ++i) {
        f(x);
        x += step;
        if (x > hi) x -= hi - lo;
    }
}

TEST(PortableExp, TableHoldsThePowersOfTwo) {
    for (int j = 0; j < 64; ++j) {
        const double expected = std::exp2(j / 64.0);
        EXPECT_LE(std::fabs(kExp2Sixty4ths[j] - expected), Ulp(expected)) << "j " << j;
    }
    EXPECT_EQ(kExp2Sixty4ths[0], 1.0);
    EXPECT_EQ(kExp2Sixty4ths[32], 0x1.6a09e667f3bcdp+0) << "the square root of 2";
}

TEST(PortableExp, WithinTwoUlpOfTheLibraryOverTheRange) {
    // The C library's exp is within about half an ulp of e^x, this one within
    // 1.3: two ulp apart at most. Ranges: the pulse fit's (negative, down to
    // a Gaussian's far tail), around zero, and the whole range of normal
    // results.
    struct Range {
        double lo, hi;
    };
    const Range ranges[] = {{-60.0, 0.0}, {-0.02, 0.02}, {-1.0, 1.0}, {-708.0, 709.0}};
    for (const Range& range : ranges) {
        int checked = 0;
        Sweep(range.lo, range.hi, 200000, [&](double x) {
            const double expected = std::exp(x);
            const double got = portableExp(x);
            if (std::fabs(got - expected) > 2.0 * Ulp(expected)) {
                ADD_FAILURE() << "x " << std::hexfloat << x << ": " << got << ", libm " << expected;
            }
            ++checked;
        });
        EXPECT_EQ(checked, 200000);
    }
}

TEST(PortableExp, ExactAndLimitingValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        double expected;
    };
    const Case exact[] = {
        {0.0, 1.0},    {-0.0, 1.0},
        {1e-300, 1.0}, {-inf, 0.0},
        {-746.0, 0.0}, {inf, inf},
        {710.0, inf},  {-745.0, 0x0.0000000000001p-1022},  // the smallest subnormal
    };
    for (const Case& c : exact) EXPECT_EQ(portableExp(c.x), c.expected) << "x " << c.x;
    EXPECT_TRUE(std::isnan(portableExp(std::nan(""))));
    // Next to the largest double, and next to the smallest normal one (the
    // two-step scaling at both ends).
    for (double x : {709.78, 709.0, -708.0, -708.4}) {
        EXPECT_LE(std::fabs(portableExp(x) - std::exp(x)), 2.0 * Ulp(std::exp(x))) << "x " << x;
    }
    // Subnormal results keep their relative accuracy down to where their
    // own precision runs out.
    EXPECT_NEAR(portableExp(-720.0) / std::exp(-720.0), 1.0, 1e-9);
}

TEST(PortableLog, WithinTwoUlpOfTheLibraryOverTheRange) {
    // The C library's log is within about half an ulp of ln x, this one
    // within 1.2. Ranges: the dead-sample repair's (counts), around 1 (where
    // ln x is small and its relative accuracy hardest to keep), both sides of
    // the split at sqrt(2), and e^-700..e^700.
    struct Range {
        double lo, hi;
    };
    const Range ranges[] = {{0.5, 300.0}, {0.98, 1.02}, {1.3, 1.5}, {-700.0, 700.0}};
    for (std::size_t r = 0; r < std::size(ranges); ++r) {
        const bool exponents = r == std::size(ranges) - 1;
        Sweep(ranges[r].lo, ranges[r].hi, 200000, [&](double t) {
            const double x = exponents ? std::exp(t) : t;
            const double expected = std::log(x);
            const double got = portableLog(x);
            if (std::fabs(got - expected) > 2.0 * std::fabs(Ulp(expected))) {
                ADD_FAILURE() << "x " << std::hexfloat << x << ": " << got << ", libm " << expected;
            }
        });
    }
}

TEST(PortableLog, ExactAndLimitingValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(portableLog(1.0), 0.0);
    EXPECT_EQ(portableLog(0.0), -inf);
    EXPECT_EQ(portableLog(-0.0), -inf);
    EXPECT_EQ(portableLog(inf), inf);
    EXPECT_TRUE(std::isnan(portableLog(-1.0)));
    EXPECT_TRUE(std::isnan(portableLog(-inf)));
    EXPECT_TRUE(std::isnan(portableLog(std::nan(""))));
    // Powers of two are k ln2 to the bit of the two-part sum; subnormals
    // are scaled into the normal range first.
    for (double x :
         {2.0, 0.5, 1024.0, 0x1p-1022, 0x1p-1074, 0x1.8p-1060, 0x1.fffffffffffffp+1023}) {
        EXPECT_LE(std::fabs(portableLog(x) - std::log(x)), 2.0 * std::fabs(Ulp(std::log(x))))
            << "x " << std::hexfloat << x;
    }
    // The two undo each other to within their rounding.
    for (double x : {-30.0, -1.5, -1e-6, 1e-6, 0.7, 12.0}) {
        EXPECT_NEAR(portableLog(portableExp(x)), x, 4e-16 * (1.0 + std::fabs(x))) << "x " << x;
    }
}

// The point of the two: these bits on every target. The digest of e^x over
// a fixed sweep of the pulse fit's range and the whole range, and of ln x
// over the repair's range and the whole range, was recorded on x86-64 and
// holds under the armhf and aarch64 cross builds (.ci/cross.sh); a target
// that contracted a product into a fused multiply-add, or rounded
// otherwise, would change it.
TEST(PortableMath, SameBitsOnEveryTarget) {
    wren_test::Digest digest;
    auto add = [&](double value) {
        std::uint64_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        digest.add(static_cast<std::uint32_t>(word));
        digest.add(static_cast<std::uint32_t>(word >> 32));
    };
    Sweep(-60.0, 0.0, 100000, [&](double x) { add(portableExp(x)); });
    Sweep(-745.0, 709.0, 100000, [&](double x) { add(portableExp(x)); });
    Sweep(0.5, 300.0, 100000, [&](double x) { add(portableLog(x)); });
    Sweep(-700.0, 700.0, 100000, [&](double t) { add(portableLog(portableExp(t))); });
    EXPECT_EQ(digest.value(), 0x75930ef7688d961eull) << std::hex << digest.value();
}

}  // namespace
