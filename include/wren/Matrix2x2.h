// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// A 2x2 single-precision matrix, kept only for the 2x2 determinants that the
// 3x3 calibration matrices are expanded into.
class Matrix2x2 {
  public:
    // The identity (1, 0, 0, 1).
    Matrix2x2();

    // Sets the elements row by row: first row left, right, second row left, right.
    void M(float a11, float a12, float a21, float a22);
    // M(1, 0, 0, 1).
    void Identity();
    // a*d - b*c in float. Reads only its arguments, never this matrix.
    float Det(float a, float b, float c, float d) const;

    float a11() const { return elements[0]; }
    float a12() const { return elements[1]; }
    float a21() const { return elements[2]; }
    float a22() const { return elements[3]; }

  private:
    float elements[4] = {1.0f, 0.0f, 0.0f, 1.0f};  // row-major
};
