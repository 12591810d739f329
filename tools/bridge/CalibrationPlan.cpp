// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CalibrationPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <wren/Memory.h>

namespace wren::tools {

namespace {

// Works out where a three-point calibration asks for touches, describes or draws those places, and
// moves a simulated finger onto them, with mis-touches parsed from text. Positions stay in screen
// units; millimetres enter only for a position's text and the map's aspect. The target index ties
// the parts together: this key table, the plan's targets, TargetMiss::target and the scenario's
// first strokes share one order, so a change to one has to be made in all.
const char* const kTargetKeys[CalibrationPlan::kTargets] = {"top-left", "top-right", "bottom-left"};

// The whole range must be one number: trailing text leaves ptr short of end, and an empty range is
// an error. from_chars also accepts "inf" and "nan", and a NaN would pass the caller's "> 0.5"
// test, hence isfinite.
bool parseNumber(const char* begin, const char* end, double* value) {
    const auto result = std::from_chars(begin, end, *value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

}  // namespace

CalibrationPlan CalibrationPlan::fromSettings(const Memory& m) {
    CalibrationPlan plan;
    plan.targets[0] = {"top left", m.Calib_Ref_TL_SX, m.Calib_Ref_TL_SY};
    plan.targets[1] = {"top right", m.Calib_Ref_TR_SX, m.Calib_Ref_TR_SY};
    plan.targets[2] = {"bottom left", m.Calib_Ref_BL_SX, m.Calib_Ref_BL_SY};
    // With targets at (0.1, 0.1), (0.9, 0.1) and (0.1, 0.9) the centre comes out at (0.5, 0.5) and
    // the far corner at 0.9 + 0.1 - 0.1 = 0.9 on both axes.
    plan.checks[0] = {"centre", (plan.targets[1].x + plan.targets[2].x) / 2.0,
                      (plan.targets[1].y + plan.targets[2].y) / 2.0};
    plan.checks[1] = {"bottom right", plan.targets[1].x + plan.targets[2].x - plan.targets[0].x,
                      plan.targets[1].y + plan.targets[2].y - plan.targets[0].y};
    return plan;
}

std::string describePosition(const ScreenMark& mark, const ScreenSize& size) {
    char text[160];
    std::snprintf(text, sizeof text, "x=%.2f y=%.2f of the screen", mark.x, mark.y);
    std::string out = text;
    if (size.known()) {
        std::snprintf(text, sizeof text, " (%.0f mm from the left, %.0f mm from the top)",
                      mark.x * size.widthMm, mark.y * size.heightMm);
        out += text;
    }
    return out;
}

std::string drawScreenMap(const std::vector<ScreenMark>& marks, const std::string& symbols,
                          const ScreenSize& size) {
    constexpr int kColumns = 48;
    // A character cell is about twice as tall as it is wide.
    const double aspect = size.known() ? size.heightMm / size.widthMm : 9.0 / 16.0;
    // With the 9:16 default, 48 * 0.5625 / 2 = 13.5 rounds to 14 rows.
    const int rows = std::clamp(static_cast<int>(std::lround(kColumns * aspect / 2.0)), 5, 24);
    std::vector<std::string> grid(static_cast<std::size_t>(rows), std::string(kColumns, ' '));
    for (std::size_t i = 0; i < marks.size() && i < symbols.size(); ++i) {
        // A mark beyond the screen is drawn on its edge instead of indexing outside the grid: x =
        // 1.2 becomes 1.0, column 47.
        const double x = std::clamp(marks[i].x, 0.0, 1.0);
        const double y = std::clamp(marks[i].y, 0.0, 1.0);
        const auto column = static_cast<std::size_t>(std::lround(x * (kColumns - 1)));
        const auto row = static_cast<std::size_t>(std::lround(y * (rows - 1)));
        grid[row][column] = symbols[i];
    }
    const std::string edge = "+" + std::string(kColumns, '-') + "+\n";
    std::string out = edge;
    for (const std::string& line : grid) out += "|" + line + "|\n";
    return out + edge;
}

bool parseTargetMiss(const std::string& text, TargetMiss* miss, std::string* error) {
    const std::string usage =
        "--simulate-miss takes TARGET:DX,DY with TARGET top-left, "
        "top-right or bottom-left and offsets in screen units, not \"" +
        text + "\"";
    const std::size_t colon = text.find(':');
    // Searched from the colon on, so that a comma before it is not taken for the separator.
    const std::size_t comma = text.find(',', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || comma == std::string::npos) {
        if (error) *error = usage;
        return false;
    }
    const std::string key = text.substr(0, colon);
    const auto found = std::find(std::begin(kTargetKeys), std::end(kTargetKeys), key);
    TargetMiss parsed;
    // An unknown key gives 3 here, which goes no further: the test below fails on it, and *miss is
    // written only on success.
    parsed.target = static_cast<int>(found - std::begin(kTargetKeys));
    const char* data = text.data();
    if (found == std::end(kTargetKeys) ||
        !parseNumber(data + colon + 1, data + comma, &parsed.dx) ||
        !parseNumber(data + comma + 1, data + text.size(), &parsed.dy) ||
        std::fabs(parsed.dx) > 0.5 || std::fabs(parsed.dy) > 0.5) {
        if (error) *error = usage;
        return false;
    }
    *miss = parsed;
    return true;
}

bool followPlan(sim::Scenario& scenario, const CalibrationPlan& plan,
                const std::vector<TargetMiss>& misses, std::string* error) {
    constexpr std::size_t kStrokes = CalibrationPlan::kTargets + CalibrationPlan::kChecks;
    // Tested before any stroke is changed, so a refused scenario stays as it was.
    if (scenario.fingers.size() != 1 || scenario.fingers[0].size() != kStrokes) {
        if (error) *error = "the simulator's calibration scenario has changed shape";
        return false;
    }
    std::vector<sim::Stroke>& strokes = scenario.fingers[0];
    for (int i = 0; i < CalibrationPlan::kTargets; ++i) {
        sim::ScreenPoint at{plan.targets[i].x, plan.targets[i].y};
        // Misses naming the same target add up: DX of 0.02 and 0.03 shift it by 0.05.
        for (const TargetMiss& miss : misses) {
            if (miss.target == i) {
                at.x += miss.dx;
                at.y += miss.dy;
            }
        }
        strokes[static_cast<std::size_t>(i)].path = sim::Scenario::still(at);
    }
    // The check strokes follow the targets, at indices 3 and 4, and take no miss.
    for (int i = 0; i < CalibrationPlan::kChecks; ++i) {
        strokes[static_cast<std::size_t>(CalibrationPlan::kTargets + i)].path =
            sim::Scenario::still({plan.checks[i].x, plan.checks[i].y});
    }
    return true;
}

}  // namespace wren::tools
