// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "SensorEffects.h"

namespace wren::sim {

// A position in normalised screen coordinates: x 0 left .. 1 right, y 0 top .. 1 bottom.
struct ScreenPoint {
    double x = 0.5;
    double y = 0.5;
};

// One contact of one finger: down from downS (inclusive) to upS (exclusive),
// in seconds from the start of the scenario.
struct Stroke {
    double downS = 0.0;
    double upS = 0.0;
    // Position at a time in [downS, upS]; never empty in a built scenario.
    std::function<ScreenPoint(double tS)> path;
    // Bump height on each line relative to a full finger (1.0): a finger
    // pressed at an angle or a small fingertip reads weaker on one line.
    double strengthA = 1.0;
    double strengthB = 1.0;
    // FWHM of the contact's rise in samples; 0 takes the simulator's finger width.
    double widthSamples = 0.0;
    // A flat-topped contact (a palm, a flattened finger) whatever the
    // simulator's finger shape.
    bool flatTop = false;
};

// What one finger does at one instant.
struct FingerSample {
    ScreenPoint position;  // where the finger is (or was last, or will first be, while up)
    bool down = false;     // ground truth: in contact
    double level =
        0.0;  // 0..1 share of the full bump: ramps in after touch-down and out after lift
    double strengthA = 1.0;  // of the stroke in force (or the last one)
    double strengthB = 1.0;
    double widthSamples = 0.0;  // of the stroke in force; 0 = the simulator's
    bool flatTop = false;
};

// A timeline of fingers. Every finger is a list of strokes in time order that
// do not overlap.
class Scenario {
  public:
    std::string name;
    std::string description;
    double durationS = 0.0;       // length of the capture
    int senseMode = 1;            // merge path the scenario is meant for: 1 single, 2 dual touch
    bool calibrationRun = false;  // the host runs a three-point calibration during it
    std::vector<std::vector<Stroke>> fingers;
    SensorEvents events;  // glitches, ambient steps and bursts that belong to the scenario
    std::vector<SampleFault> faults;  // dead or stuck samples the scenario is about

    // Finger f at time tS. The bump ramps linearly from 0 at touch-down to
    // full after rampS, and back to 0 over rampS after the lift (held at the
    // lift position), like a fingertip flattening and leaving. rampS <= 0
    // switches instantly. An out-of-range finger is up at the centre.
    FingerSample sample(int finger, double tS, double rampS) const;

    // Path helpers, all in screen coordinates.
    static std::function<ScreenPoint(double)> still(ScreenPoint p);
    // p0 until t0S, straight to p1 at constant speed until t1S, p1 after.
    static std::function<ScreenPoint(double)> line(ScreenPoint p0, ScreenPoint p1, double t0S,
                                                   double t1S);
    // Around centre at radius r (x and y radii rx, ry), starting at angle 0
    // (to the right of the centre) at t0S, one turn per periodS, clockwise on
    // the screen (y grows downwards).
    static std::function<ScreenPoint(double)> circle(ScreenPoint centre, double rx, double ry,
                                                     double t0S, double periodS);
};

}  // namespace wren::sim
