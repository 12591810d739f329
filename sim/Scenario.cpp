// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Scenario.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace wren::sim {

namespace {
// Turns a scripted timeline of strokes into the state of one finger at a given time. sample()
// picks the stroke in force, evaluates its path and derives the contact level, while still(),
// line() and circle() build such paths as closures that hold copies of their arguments and so
// outlive the call.
constexpr double kPi = 3.14159265358979323846;
}

FingerSample Scenario::sample(int finger, double tS, double rampS) const {
    FingerSample out;
    if (finger < 0 || static_cast<std::size_t>(finger) >= fingers.size() || fingers[finger].empty())
        return out;
    const std::vector<Stroke>& strokes = fingers[finger];
    // The last stroke that has begun, else the first one (finger not yet down).
    std::size_t k = 0;
    while (k + 1 < strokes.size() && strokes[k + 1].downS <= tS) ++k;
    // A later stroke takes over exactly at its downS, even if the previous one is still fading
    // out.
    const Stroke& stroke = strokes[k];
    out.strengthA = stroke.strengthA;
    out.strengthB = stroke.strengthB;
    out.widthSamples = stroke.widthSamples;
    out.flatTop = stroke.flatTop;
    if (tS < stroke.downS) {
        out.position = stroke.path(stroke.downS);
        return out;
    }
    if (tS < stroke.upS) {
        out.position = stroke.path(tS);
        out.down = true;
        // With downS 1.0 and rampS 0.1, time 1.05 gives level 0.5.
        out.level = rampS > 0.0 ? std::min(1.0, (tS - stroke.downS) / rampS) : 1.0;
        return out;
    }
    out.position = stroke.path(stroke.upS);
    // The fade starts from full level: with upS 2.0 and rampS 0.1, time 2.025 gives 0.75, and from
    // 2.1 on it stays 0.
    out.level = rampS > 0.0 ? std::max(0.0, 1.0 - (tS - stroke.upS) / rampS) : 0.0;
    return out;
}

std::function<ScreenPoint(double)> Scenario::still(ScreenPoint p) {
    return [p](double) { return p; };
}

std::function<ScreenPoint(double)> Scenario::line(ScreenPoint p0, ScreenPoint p1, double t0S,
                                                  double t1S) {
    return [=](double t) {
        // An empty or reversed interval becomes a jump from p0 to p1 just after t0S, which also
        // keeps the division below away from zero.
        if (t <= t0S || t1S <= t0S) return t <= t0S ? p0 : p1;
        if (t >= t1S) return p1;
        const double u = (t - t0S) / (t1S - t0S);
        return ScreenPoint{p0.x + (p1.x - p0.x) * u, p0.y + (p1.y - p0.y) * u};
    };
}

std::function<ScreenPoint(double)> Scenario::circle(ScreenPoint centre, double rx, double ry,
                                                    double t0S, double periodS) {
    return [=](double t) {
        // Before t0S, or with a period that is not positive, the point rests at angle 0. With
        // periodS 2, half a second after t0S is a quarter turn, at centre.y + ry.
        const double turns = periodS > 0.0 ? std::max(0.0, t - t0S) / periodS : 0.0;
        const double angle = 2.0 * kPi * turns;
        return ScreenPoint{centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)};
    };
}

}  // namespace wren::sim
