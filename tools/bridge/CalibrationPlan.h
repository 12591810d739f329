// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "Scenario.h"

class Memory;

namespace wren::tools {

// A place on the screen a calibration asks the person to touch.
struct ScreenMark {
    std::string name;
    double x = 0.0;  // screen units, 0 left .. 1 right
    double y = 0.0;  // 0 top .. 1 bottom
};

// Where a calibration asks for touches: the three targets the settings name
// (Calib_Ref_*_SX/SY), then two check points. A three-point calibration
// always maps its own targets exactly, so only a fourth point shows whether
// a target was touched off its mark. At the centre an error in the top
// right or bottom left reference shows at half its size but one in the top
// left reference not at all; at the corner opposite the top left target
// (top right's x, bottom left's y) an error in any of the three shows in
// full. So both are checked.
struct CalibrationPlan {
    static constexpr int kTargets = 3;
    static constexpr int kChecks = 2;
    ScreenMark targets[kTargets];
    ScreenMark checks[kChecks];

    static CalibrationPlan fromSettings(const Memory& memory);
};

// A screen size in millimetres; 0 when not known.
struct ScreenSize {
    double widthMm = 0.0;
    double heightMm = 0.0;
    bool known() const { return widthMm > 0.0 && heightMm > 0.0; }
};

// "x=0.10 y=0.10 of the screen", and with a known size
// " (22 mm from the left, 13 mm from the top)".
std::string describePosition(const ScreenMark& mark, const ScreenSize& size);

// The screen as a box of characters, each mark drawn with its symbol
// (a later mark over an earlier one); rows follow the screen's aspect when
// the size is known.
std::string drawScreenMap(const std::vector<ScreenMark>& marks, const std::string& symbols,
                          const ScreenSize& size);

// A simulated mis-touch: the finger lands off a target by (dx, dy) screen units.
struct TargetMiss {
    int target = 0;  // 0 top left, 1 top right, 2 bottom left
    double dx = 0.0;
    double dy = 0.0;
};

// Parses "top-left:DX,DY" (also top-right, bottom-left), offsets in screen
// units of at most 0.5. False with a message.
bool parseTargetMiss(const std::string& text, TargetMiss* miss, std::string* error);

// Makes the simulator's calibration scenario follow the plan: the finger
// holds each target (moved by its misses) and then each check point. False
// with a message when the scenario does not have that shape.
bool followPlan(sim::Scenario& scenario, const CalibrationPlan& plan,
                const std::vector<TargetMiss>& misses, std::string* error);

}  // namespace wren::tools
