// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "PortableExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "RecordDigest.h"

namespace {

using wren::detail::kExp2Sixty4ths;
using wren::detail::portableExp;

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

// The point of the function: these bits on every target. The digest of
// e^x over a fixed sweep of the pulse fit's range and the whole range was
// recorded on x86-64 and holds under the armhf and aarch64 cross builds
// (.ci/cross.sh); a target that contracted a product into a fused
// multiply-add, or rounded otherwise, would change it.
TEST(PortableExp, SameBitsOnEveryTarget) {
    wren_test::Digest digest;
    auto add = [&](double x) {
        const double e = portableExp(x);
        std::uint64_t word = 0;
        std::memcpy(&word, &e, sizeof word);
        digest.add(static_cast<std::uint32_t>(word));
        digest.add(static_cast<std::uint32_t>(word >> 32));
    };
    Sweep(-60.0, 0.0, 100000, add);
    Sweep(-745.0, 709.0, 100000, add);
    EXPECT_EQ(digest.value(), 0x1ed642bb18d24ed2ull) << std::hex << digest.value();
}

}  // namespace
