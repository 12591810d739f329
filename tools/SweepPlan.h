// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "Capture.h"
#include "MemoryFields.h"
#include "ReplayRunner.h"

namespace wren::tools {

// One --vary KEY=FROM:TO:STEP: a settings-file key or a named library setting
// and the values it takes, FROM first, in steps of STEP up to TO.
struct SweepAxis {
    std::string key;
    bool fileKey = false;  // one of the settings file's keys, else a named setting
    bool isInt = false;
    std::vector<double> values;
};

// Checks the key, that FROM <= TO, STEP > 0, every value within the key's
// range (whole numbers for an int key) and at most kMaxValues values. MaxSize
// is refused: the capture fixes the frame size.
constexpr int kMaxSweepValues = 1000;
bool parseSweepAxis(const std::string& axisText, SweepAxis* axis, std::string* error);

// Every combination of the axes' values, the last axis changing fastest.
std::vector<std::vector<double>> sweepGrid(const std::vector<SweepAxis>& axes);

// "KEY=VALUE" as the table and the page print it.
std::string sweepValueText(const SweepAxis& axis, double value);

// The replay settings and header for one combination: file keys are added to
// the base settings (Split0 and Split1 replace the capture's splits, a
// calibration reference turns off the calibration taken from the layout),
// named settings follow the base ones.
void applyCombination(const std::vector<SweepAxis>& axes, const std::vector<double>& values,
                      wren::sim::CaptureHeader* header, wren::sim::ReplaySettings* settings);

}  // namespace wren::tools
