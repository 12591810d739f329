// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Matrix algebra of the calibration transform: guarded inverse, products,
// identity tolerance and the affine point mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Matrix2x2.h"
#include "Matrix3x3.h"
#include "PointerXY.h"

namespace {

// Elements are taken in row-major order with unchecked indexing, so the vector must hold at least
// nine values; a shorter one is undefined behaviour.
Matrix3x3 make(std::vector<float> const& e) {
    Matrix3x3 m;
    m.M(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
    return m;
}

// Returns the elements in the same row-major order that make takes, so two matrices can be
// compared exactly as vectors and an index means the same element in both helpers.
std::vector<float> elements(Matrix3x3 const& m) {
    return {m.a11(), m.a12(), m.a13(), m.a21(), m.a22(), m.a23(), m.a31(), m.a32(), m.a33()};
}

// A well-conditioned affine transform with every element non-trivial.
Matrix3x3 sample() {
    // The determinant is 2.0 * 1.5 - 1.0 * -0.5 = 3.5, far above the 0.0001 guard, so Inv divides
    // by the true determinant and the product test below can expect an identity.
    return make({2.0f, 1.0f, 0.3f, -0.5f, 1.5f, 0.2f, 0.0f, 0.0f, 1.0f});
}

}  // namespace

TEST(Matrix2x2Test, DefaultIsIdentityAndDetUsesOnlyItsArguments) {
    Matrix2x2 m;
    EXPECT_EQ(m.a11(), 1.0f);
    EXPECT_EQ(m.a12(), 0.0f);
    EXPECT_EQ(m.a21(), 0.0f);
    EXPECT_EQ(m.a22(), 1.0f);
    m.M(9.0f, 8.0f, 7.0f, 6.0f);
    EXPECT_EQ(m.Det(1.0f, 2.0f, 3.0f, 4.0f), -2.0f);
    // Det was given 1 as its first argument, and a11 still reads 9, so the arguments are not
    // stored in the matrix.
    EXPECT_EQ(m.a11(), 9.0f);
}

TEST(Matrix3x3Test, DefaultAndCopyHoldTheExpectedElements) {
    EXPECT_EQ(elements(Matrix3x3()),
              (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
    Matrix3x3 source = sample();
    Matrix3x3 copy(source);
    EXPECT_EQ(elements(copy), elements(source));
    Matrix3x3 target;
    target.M(source);
    EXPECT_EQ(elements(target), elements(source));
}

TEST(Matrix3x3Test, DeterminantExpandsTheArgumentNotThisMatrix) {
    const Matrix3x3 identity;
    // Expanding along the first row gives 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 -
    // 9 = -3. The receiver's own determinant is 1, so the result can only come from the argument.
    EXPECT_EQ(identity.Det(make({1, 2, 3, 4, 5, 6, 7, 8, 10})), -3.0f);
    EXPECT_EQ(identity.Det(make({0, 0, 0, 0, 0, 0, 0, 0, 0})), 0.0f);
    EXPECT_EQ(make({0, 0, 0, 0, 0, 0, 0, 0, 0}).Det(identity), 1.0f);
}

TEST(Matrix3x3Test, InverseOfZeroMatrixIsZero) {
    Matrix3x3 m = make({0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The determinant is 0 here, so an unguarded division would be 0 / 0 and fill the matrix with
    // NaN. With the guard each cofactor is 0 / 0.0001 = 0.
    m.Inv(m);
    for (float e : elements(m)) EXPECT_EQ(e, 0.0f);
}

// diag(a, b, c) has the cofactors (bc, ac, ab) on its diagonal and zeros
// elsewhere, so the divisor Inv chose can be read off directly.
struct GuardCase {
    float a, b, c;
    // The expected divisor: a * b * c itself, or 0.0001 with the sign of that product when its
    // magnitude is smaller.
    float divisor;
};

class InverseGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(InverseGuardTest, DividesTheCofactorsByTheGuardedDeterminant) {
    const GuardCase g = GetParam();
    Matrix3x3 inverse;
    inverse.Inv(make({g.a, 0, 0, 0, g.b, 0, 0, 0, g.c}));
    // The expectation uses the same float quotient so that it can be compared exactly. For a =
    // 0.00005 and b = c = 1 the guarded result is 1 / 0.0001 = 10000, where the true inverse would
    // hold 20000.
    EXPECT_EQ(inverse.a11(), (g.b * g.c) / g.divisor);
    EXPECT_EQ(inverse.a22(), (g.a * g.c) / g.divisor);
    EXPECT_EQ(inverse.a33(), (g.a * g.b) / g.divisor);
    // A zero cofactor over a negative divisor may give -0.0, which still compares equal to 0.0f.
    for (float e : {inverse.a12(), inverse.a13(), inverse.a21(), inverse.a23(), inverse.a31(),
                    inverse.a32()}) {
        EXPECT_EQ(e, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Determinants, InverseGuardTest,
    ::testing::Values(GuardCase{0.00005f, 1.0f, 1.0f, 0.0001f},    // +0.00005: guarded up
                      GuardCase{-0.00005f, 1.0f, 1.0f, -0.0001f},  // -0.00005: guarded down
                      GuardCase{2.0f, 0.000025f, 1.0f, 0.0001f},   // 0.00005 as a product
                      GuardCase{0.0f, 1.0f, 1.0f, 0.0001f},        // zero counts as positive
                      GuardCase{0.0001f, 1.0f, 1.0f, 0.0001f},     // at the guard: unchanged
                      GuardCase{-0.0002f, 1.0f, 1.0f, -0.0002f},   // beyond it: unchanged
                      GuardCase{0.5f, 4.0f, 1.0f, 2.0f}));

TEST(Matrix3x3Test, InverseTimesMatrixIsIdentity) {
    Matrix3x3 m = sample();
    Matrix3x3 inverse;
    inverse.Inv(m);
    Matrix3x3 product;
    product.Mult(m, inverse);
    const std::vector<float> expected{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<float> got = elements(product);
    // Dividing by 3.5 rounds in float, so the product is compared with a tolerance and not
    // exactly.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "element " << i;
}

TEST(Matrix3x3Test, IdentityIsNeutral) {
    Matrix3x3 identity;
    identity.Inv(identity);
    EXPECT_EQ(elements(identity), elements(Matrix3x3()));
    Matrix3x3 product;
    // Multiplying by 1 and adding 0 is exact in float, so strict equality holds. Both operand
    // orders are tried because matrix products do not commute in general.
    product.Mult(sample(), identity);
    EXPECT_EQ(elements(product), elements(sample()));
    product.Mult(identity, sample());
    EXPECT_EQ(elements(product), elements(sample()));
}

TEST(Matrix3x3Test, AMatrixMayBeItsOwnOperand) {
    const Matrix3x3 other = make({0.5f, -1.0f, 0.25f, 2.0f, 0.75f, -0.1f, 0.0f, 0.0f, 1.0f});

    Matrix3x3 separate;
    separate.Inv(sample());
    Matrix3x3 self = sample();
    // An Inv that stored elements while still reading its argument would mix old and new values
    // here and differ from the result computed into a separate matrix.
    self.Inv(self);
    EXPECT_EQ(elements(self), elements(separate));

    separate.Mult(sample(), other);
    self = sample();
    // The aliased operand is tried on the left, then on the right, then on both sides, since an
    // early write could spoil a different set of reads in each case.
    self.Mult(self, other);
    EXPECT_EQ(elements(self), elements(separate));

    separate.Mult(other, sample());
    self = sample();
    self.Mult(other, self);
    EXPECT_EQ(elements(self), elements(separate));

    separate.Mult(sample(), sample());
    self = sample();
    self.Mult(self, self);
    EXPECT_EQ(elements(self), elements(separate));
}

TEST(Matrix3x3Test, ProductIsRowByColumn) {
    Matrix3x3 product;
    // The first element is 1 * 9 + 2 * 6 + 3 * 3 = 30. With the operands swapped it would be 9 * 1
    // + 8 * 4 + 7 * 7 = 90, so the order of the factors is checked too.
    product.Mult(make({1, 2, 3, 4, 5, 6, 7, 8, 9}), make({9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(elements(product), (std::vector<float>{30, 24, 18, 84, 69, 54, 138, 114, 90}));
}

struct IdentityCase {
    int index;  // element changed, row-major
    float value;
    bool identity;
};

class IsIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IsIdentityTest, ToleranceIsStrict) {
    const IdentityCase c = GetParam();
    std::vector<float> e{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The value replaces the element and is not added to it, so diagonal cases are written near 1
    // and the others near 0.
    e[c.index] = c.value;
    EXPECT_EQ(make(e).IsIdentity(), c.identity);
}

// A deviation of 0.0001 is already rejected and 0.00009 is accepted, above and below the ideal
// value, on the diagonal and off it.
INSTANTIATE_TEST_SUITE_P(
    Deviations, IsIdentityTest,
    ::testing::Values(IdentityCase{1, 0.0001f, false}, IdentityCase{0, 1.0001f, false},
                      IdentityCase{6, -0.0001f, false}, IdentityCase{8, 0.9999f, false},
                      IdentityCase{1, 0.00009f, true}, IdentityCase{0, 1.00009f, true},
                      IdentityCase{5, -0.00009f, true}, IdentityCase{8, 0.99991f, true},
                      IdentityCase{4, 1.0f, true}));

TEST(Matrix3x3Test, AllDeviationsJustInsideToleranceAreIdentity) {
    const float d = 0.00009f;
    // The nine deviations add up to 0.00081, well over the tolerance, so this passes only if each
    // element is judged alone.
    EXPECT_TRUE(make({1 + d, d, -d, -d, 1 - d, d, d, -d, 1 + d}).IsIdentity());
}

TEST(Matrix3x3Test, VectorProductUsesAllRows) {
    float out[3] = {0, 0, 0};
    // The rows give 1 + 1 + 6 = 8, 4 + 2.5 + 12 = 18.5 and 7 + 4 + 18 = 29, with no division by
    // the third result.
    make({1, 2, 3, 4, 5, 6, 7, 8, 9}).Mult(1.0f, 0.5f, 2.0f, out);
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[1], 18.5f);
    EXPECT_EQ(out[2], 29.0f);
    make({1, 2, 3, 4, 5, 6, 7, 8, 9}).Mult(1.0f, 0.5f, 2.0f, nullptr);  // no write, no crash
}

TEST(Matrix3x3Test, PointMappingIgnoresTheThirdRowAndKeepsStates) {
    const Matrix3x3 affine = make({2.0f, 1.0f, 0.3f, -0.5f, 1.5f, 0.2f, 0.0f, 0.0f, 1.0f});
    // Differs from affine in the third row alone, so a mapping that read that row or divided by it
    // would separate p1 from p2.
    const Matrix3x3 odd = make({2.0f, 1.0f, 0.3f, -0.5f, 1.5f, 0.2f, 5.0f, 5.0f, 5.0f});
    for (float a : {0.0f, 0.25f, 0.8f}) {
        for (float b : {0.1f, 0.6f, 1.0f}) {
            PointerXY p1;
            p1.state = 2;
            p1.reportState = 0;
            PointerXY p2;
            affine.MultPXY(a, b, 1.0f, p1);
            odd.MultPXY(a, b, 1.0f, p2);
            EXPECT_EQ(p1.x, p2.x);
            EXPECT_EQ(p1.y, p2.y);
            // The terms are summed in this order because the comparison is exact and float
            // addition depends on it. For a = 0.25 and b = 0.6 the point is about (1.4, 0.975).
            EXPECT_EQ(p1.x, 2.0f * a + 1.0f * b + 0.3f);
            EXPECT_EQ(p1.y, -0.5f * a + 1.5f * b + 0.2f);
            EXPECT_EQ(p1.state, 2);
            EXPECT_EQ(p1.reportState, 0);
        }
    }
}
