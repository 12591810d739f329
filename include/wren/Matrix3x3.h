// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "Matrix2x2.h"
#include "PointerXY.h"

// A 3x3 single-precision transform in homogeneous form, used to map sensor
// coordinates (a, b, 1) to screen coordinates (x, y).
//
// Every operation taking a Matrix3x3 takes it by value and writes this
// matrix only after all reads, so a matrix may be its own operand
// (m.Inv(m), m.Mult(m, other)). No operation reports failure: a singular
// matrix inverts to one with very large (or zero) elements.
class Matrix3x3 {
  public:
    // Tolerance of IsIdentity() on every element.
    static constexpr float IDENTITYTOLERANCE = 0.0001f;
    // Smallest determinant magnitude Inv() divides by; smaller ones, zero
    // included, are replaced by +-DETGUARD.
    static constexpr float DETGUARD = 0.0001f;

    // The identity.
    Matrix3x3();
    // Copies the nine elements; the work matrix starts fresh.
    Matrix3x3(Matrix3x3 const& other);
    Matrix3x3& operator=(Matrix3x3 const& other) = default;

    // Sets the nine elements row by row.
    void M(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32,
           float a33);
    // Copies the nine elements of m.
    void M(Matrix3x3 m);
    void Identity();
    // True when every element lies strictly within IDENTITYTOLERANCE of the
    // identity's.
    bool IsIdentity() const;
    // Determinant of m (not of this matrix), expanded along m's first row.
    float Det(Matrix3x3 m) const;
    // Sets this matrix to the inverse of m: the adjugate of m over its
    // determinant, the determinant held at least DETGUARD away from zero.
    void Inv(Matrix3x3 m);
    // Sets this matrix to the product A*B (A the left factor).
    void Mult(Matrix3x3 A, Matrix3x3 B);
    // out[0..2] = this * (x, y, z). out must hold three floats; nullptr does
    // nothing.
    void Mult(float x, float y, float z, float* out) const;
    // p.x, p.y = first two rows of this * (x, y, z); the third row is ignored
    // and nothing is divided by it (an affine mapping). p.state and
    // p.reportState are left alone.
    void MultPXY(float x, float y, float z, PointerXY& p) const;

    float a11() const { return elements[0]; }
    float a12() const { return elements[1]; }
    float a13() const { return elements[2]; }
    float a21() const { return elements[3]; }
    float a22() const { return elements[4]; }
    float a23() const { return elements[5]; }
    float a31() const { return elements[6]; }
    float a32() const { return elements[7]; }
    float a33() const { return elements[8]; }

  private:
    float elements[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};  // row-major
    Matrix2x2 work;  // computes the 2x2 determinants; its elements never matter
};
