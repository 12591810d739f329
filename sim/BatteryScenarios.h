// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "Scenario.h"

namespace wren::sim {

// The physical screen the battery's scenarios are laid out on.
struct ScreenSize {
    double widthMm = 223.0;
    double heightMm = 126.0;
};

// The scenarios of the quality battery, laid out in millimetres on a given
// screen. Each starts with ScenarioLibrary::kSettleS seconds without touch.
// Names follow the pattern of ScenarioLibrary.
namespace battery {

// Edge distances of the hold grid, mm from an edge: each is used from both
// edges of both axes, and with the centre line gives 15 positions per axis.
const std::vector<double>& gridDistancesMm();
// Positions along an axis of length mm: d and length - d for every grid
// distance d, and the centre; in ascending order.
std::vector<double> gridPositionsMm(double lengthMm);

// 0.5 s holds (0.2 s apart) on the rows first..first+count-1 of the 15 x 15
// grid, row by row; "edge-grid" is every row.
Scenario edgeGrid(const ScreenSize& screen, int firstRow, int rowCount);

enum class Axis { X, Y, Diagonal };
// A straight drag at speedMmS: 0.3 s still at the start, the drag, 0.3 s
// still at the end. Along x at mid-height from 20 mm to width - 20 mm; along
// y at mid-width from 20 mm to height - 20 mm; diagonally between the corners
// inset by 20 mm.
Scenario drag(const ScreenSize& screen, Axis axis, double speedMmS);
// Edge 0 top, 1 right, 2 bottom, 3 left: a drag parallel to it at distanceMm,
// from 20 mm to length - 20 mm along it, at speedMmS.
Scenario edgeLine(const ScreenSize& screen, int edge, double distanceMm, double speedMmS);
// Centre-to-centre distances of the separation sweep, mm, largest first.
const std::vector<double>& separationsMm();
// Two fingers about the screen's centre, landing 0.1 s apart and held
// 0.8 s together at each separation: side by side (X), one above the other
// (Y) or along the diagonal.
Scenario separation(const ScreenSize& screen, Axis axis);
// 30 taps of 100 ms at places spread over the middle of the screen, their
// starts spread over 20 ms of phase against any frame clock.
Scenario taps(const ScreenSize& screen);
// One finger held still for durationS at (0.4, 0.6), then 4 s without touch.
Scenario longHold(const char* name, double durationS);
// A finger held 8 s at (0.4, 0.6) whose sample on `line` gets its top bit
// flipped once, afterS into the hold; 4 s without touch follow the lift.
Scenario glitchHold(const ScreenSize& screen, int line, double afterS);
// A finger held 8 s at (0.4, 0.6) while the background of `line` (-1 both)
// steps by counts afterS into the hold (samples first..last when last >= 0);
// 4 s without touch follow the lift.
Scenario ambientHold(double counts, int line, double afterS, int first = 0, int last = -1);
// Holds of 1 s on and beside a dead sample of each line (line A sample 10,
// line B sample 12): 0, 0.25, 0.5 and 1 sample away.
Scenario deadSample(const ScreenSize& screen);
// A finger held 4 s; 1 s in, a palm (flat, 12 samples wide) lands 60 mm to
// its right for 2 s; then the palm alone for 2 s.
Scenario palmBeside(const ScreenSize& screen);
// A finger held 3 s with a 0.1 s burst of 8 counts of noise in it, then a
// burst with no finger on the screen.
Scenario burstHold();
// No finger for idleEventsS seconds while the sensor meets, one every 3 s
// from 1 s after the settle on, a cycle of twelve events: top-bit and
// third-bit glitch bytes on each line, ambient steps of 150 counts on both
// lines and of 60 counts on a span of one line (A 12-20, B 8-14), each up
// and then down again, and bursts of 0.1 s at 8 counts.
Scenario idleEvents();
constexpr double kIdleEventsS = 150.0;

// Ten holds of 3 s (0.5 s apart) for the estimator's per-frame jitter, each
// a tenth of a sample further along both lines of the standard sensor (40
// and 24 samples: 0.57 mm along x, 0.55 mm along y) from (100 mm, 55 mm), so
// that the holds meet every sub-sample phase of the pulse.
Scenario estimatorHolds(const ScreenSize& screen);

// Named battery scenarios for ScenarioLibrary::find, in a fixed order.
std::vector<std::string> names();
bool find(const std::string& name, const ScreenSize& screen, Scenario* scenario);

}  // namespace battery

}  // namespace wren::sim
