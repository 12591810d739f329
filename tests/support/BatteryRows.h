// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "QualityBattery.h"
#include "QualityFigures.h"

namespace wren_test {

// The quality battery's rows over the jobs of the given groups only, for the
// end-to-end tests: the jobs of conditions (its seed and sensor), each in a
// child process, `workers` at a time, with the settings of profile ("" none)
// and then the NAME=VALUE sets. A profile or setting that does not resolve
// and a job that fails are test failures (the rows are then what the other
// jobs give).
std::vector<wren::sim::QualityRow> batteryRows(const wren::sim::QualityConditions& conditions,
                                               const std::string& profile,
                                               const std::vector<std::string>& sets,
                                               const std::vector<std::string>& groups, int workers);

// The measured figure of row id; a test failure and 0 when rows has none.
double measuredRow(const std::vector<wren::sim::QualityRow>& rows, const std::string& id);

}  // namespace wren_test
