// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "Scenario.h"

namespace wren::sim {

// The built-in scenarios. Each starts with kSettleS seconds without touch, so
// that the history stage has built its baselines (it needs two slow polls,
// about three seconds) before the first finger lands.
class ScenarioLibrary {
  public:
    static constexpr double kSettleS = 4.0;

    // Names in a fixed order: tap, hold, drag, circle, two-held, pinch, ghost,
    // crossing, lift-first, calibration, demo.
    static std::vector<std::string> names();
    // The quality battery's scenarios on the standard 223 x 126 mm screen
    // (see BatteryScenarios.h), also known to find().
    static std::vector<std::string> batteryNames();
    // names() then batteryNames().
    static std::vector<std::string> allNames();
    // Fills *scenario and returns true for a known name of either list; false otherwise.
    static bool find(const std::string& name, Scenario* scenario);
};

}  // namespace wren::sim
