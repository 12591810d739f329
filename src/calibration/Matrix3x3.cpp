// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Matrix3x3.h"

#include <cmath>

// Provides the 3x3 float arithmetic behind the calibration mapping: determinant, inverse, product
// and application to a vector. Elements are stored row by row and start as the identity. Inv() and
// the matrix Mult() take their operands by value and store the result in this object, so an
// operand may be this object itself.
Matrix3x3::Matrix3x3() {
    Identity();
}

// Copies directly: M(Matrix3x3) takes its argument by value and would recurse.
Matrix3x3::Matrix3x3(Matrix3x3 const& other) {
    for (int i = 0; i < 9; ++i) elements[i] = other.elements[i];
}

void Matrix3x3::M(float a11, float a12, float a13, float a21, float a22, float a23, float a31,
                  float a32, float a33) {
    elements[0] = a11;
    elements[1] = a12;
    elements[2] = a13;
    elements[3] = a21;
    elements[4] = a22;
    elements[5] = a23;
    elements[6] = a31;
    elements[7] = a32;
    elements[8] = a33;
}

void Matrix3x3::M(Matrix3x3 m) {
    for (int i = 0; i < 9; ++i) elements[i] = m.elements[i];
}

void Matrix3x3::Identity() {
    M(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

bool Matrix3x3::IsIdentity() const {
    const float identity[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 9; ++i) {
        // Negated so that a NaN element, which fails the comparison, counts as not identity.
        if (!(std::fabs(elements[i] - identity[i]) < IDENTITYTOLERANCE)) return false;
    }
    return true;
}

float Matrix3x3::Det(Matrix3x3 m) const {
    // Expands along the first row; work only lends its 2x2 Det(), whose result does not depend on
    // what work holds.
    const float minor1 = work.Det(m.a22(), m.a23(), m.a32(), m.a33());
    const float minor2 = work.Det(m.a21(), m.a23(), m.a31(), m.a33());
    const float minor3 = work.Det(m.a21(), m.a22(), m.a31(), m.a32());
    const float term1 = m.a11() * minor1;
    const float term2 = m.a12() * minor2;
    const float term3 = m.a13() * minor3;
    return term1 - term2 + term3;
}

void Matrix3x3::Inv(Matrix3x3 m) {
    float d = Det(m);
    // Nearly singular: divide by the guard instead, keeping the sign (zero
    // counts as positive), so no element is ever a division by zero.
    if (d > -DETGUARD && d < DETGUARD) d = d >= 0.0f ? DETGUARD : -DETGUARD;
    // Adjugate over determinant. Swapped columns supply the minus signs: the second element is
    // a13*a32 - a12*a33, the negated minor. With diagonal 2, 4, 1 and d = 8, the new diagonal is
    // 4/8, 2/8, 8/8.
    M(work.Det(m.a22(), m.a23(), m.a32(), m.a33()) / d,
      work.Det(m.a13(), m.a12(), m.a33(), m.a32()) / d,
      work.Det(m.a12(), m.a13(), m.a22(), m.a23()) / d,
      work.Det(m.a23(), m.a21(), m.a33(), m.a31()) / d,
      work.Det(m.a11(), m.a13(), m.a31(), m.a33()) / d,
      work.Det(m.a13(), m.a11(), m.a23(), m.a21()) / d,
      work.Det(m.a21(), m.a22(), m.a31(), m.a32()) / d,
      work.Det(m.a12(), m.a11(), m.a32(), m.a31()) / d,
      work.Det(m.a11(), m.a12(), m.a21(), m.a22()) / d);
}

void Matrix3x3::Mult(Matrix3x3 A, Matrix3x3 B) {
    float product[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            product[i * 3 + j] = A.elements[i * 3] * B.elements[j] +
                                 A.elements[i * 3 + 1] * B.elements[3 + j] +
                                 A.elements[i * 3 + 2] * B.elements[6 + j];
        }
    }
    for (int i = 0; i < 9; ++i) elements[i] = product[i];
}

void Matrix3x3::Mult(float x, float y, float z, float* out) const {
    if (out == nullptr) return;
    out[0] = a11() * x + a12() * y + a13() * z;
    out[1] = a21() * x + a22() * y + a23() * z;
    out[2] = a31() * x + a32() * y + a33() * z;
}

void Matrix3x3::MultPXY(float x, float y, float z, PointerXY& p) const {
    // The third row is neither evaluated nor divided by, so with z = 1 this is the full mapping
    // only for a matrix whose bottom row is 0, 0, 1. Other fields of p are left as they were.
    p.x = a11() * x + a12() * y + a13() * z;
    p.y = a21() * x + a22() * y + a23() * z;
}
