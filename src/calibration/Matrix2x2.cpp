// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Matrix2x2.h"

// Holds four floats row by row, starting as the identity, and offers a 2x2 determinant of its
// arguments that reads none of those floats.
Matrix2x2::Matrix2x2() {
    Identity();
}

void Matrix2x2::M(float a11, float a12, float a21, float a22) {
    elements[0] = a11;
    elements[1] = a12;
    elements[2] = a21;
    elements[3] = a22;
}

void Matrix2x2::Identity() {
    M(1.0f, 0.0f, 0.0f, 1.0f);
}

float Matrix2x2::Det(float a, float b, float c, float d) const {
    const float ad = a * d;
    const float bc = b * c;
    return ad - bc;
}
