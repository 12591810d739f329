// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>

namespace wren::sim {

// How the sensor square lies under the screen: an affine map from a screen
// position (x, y), normalised 0..1 with y growing downwards, to the sensor
// coordinates (a, b), normalised positions on line A and line B:
//   a = ax * x + ay * y + a0
//   b = bx * x + by * y + b0
// The library's default calibration expects the identity.
class SensorLayout {
  public:
    double ax = 1.0, ay = 0.0, a0 = 0.0;
    double bx = 0.0, by = 1.0, b0 = 0.0;

    // Parses a layout name: "identity"; "swapped" (a = y, b = x); "mirror-x"
    // (a = 1 - x); "mirror-y" (b = 1 - y); "rotated" (both mirrored); or
    // "affine:ax,ay,a0,bx,by,b0" with six decimal numbers. Returns false with
    // a message in *error (when not null) for an unknown name, a malformed
    // list, or a map that cannot be inverted.
    static bool parse(const std::string& text, SensorLayout* layout, std::string* error);

    // Sensor coordinates of a screen position.
    void toSensor(double x, double y, double* a, double* b) const;
    // Screen position of sensor coordinates (the inverse map). Only valid for
    // an invertible layout, which parse() guarantees.
    void toScreen(double a, double b, double* x, double* y) const;
    // a-by minus ay-bx; 0 for a map that folds the screen onto a line.
    double determinant() const;

    // The layout as parse() reads it back: the short name when the map is
    // one of the named ones, else "affine:..." with exact decimal numbers.
    std::string describe() const;
};

}  // namespace wren::sim
