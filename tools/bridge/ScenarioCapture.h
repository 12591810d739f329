// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <functional>
#include <string>

#include "Capture.h"
#include "Scenario.h"

namespace wren::tools {

// Frames of one of the simulator's built-in scenarios, made for the frame
// size and split the library has in force, with the simulator's defaults
// otherwise (identity layout, its default noise, drift and seed), so that a
// run over them is the same every time.
class ScenarioCapture {
  public:
    // Fills *capture; *senseMode (when not null) gets the merge path the
    // scenario is meant for. False with a message for an unknown name (the
    // message lists the known ones) or a frame layout the simulator refuses.
    // adjust, when given, changes the scenario before it runs (false with a
    // message refuses it).
    using Adjust = std::function<bool(sim::Scenario&, std::string*)>;
    static bool build(const std::string& name, int frameSize, int split0, int split1,
                      sim::Capture* capture, int* senseMode, std::string* error,
                      const Adjust& adjust = nullptr);
};

}  // namespace wren::tools
