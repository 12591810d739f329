// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <string>
#include <vector>

#include "Simulator.h"

namespace CLI {
class App;
}

namespace wren::tools {

// The simulator's sensor options and effects on the command line, alike for
// simulate, demo and quality: --pulse-width, --pulse-shape, --finger-counts,
// --clip, --dead, --stuck, --glitch, --ambient-step, --burst, --crosstalk,
// --jitter-us and --drop-rate.
class EffectOptions {
  public:
    // Adds the options to sub; the plain numbers go straight into *options,
    // which must outlive the parse.
    void addTo(CLI::App& sub, wren::sim::SimulatorOptions* options);
    // Parses the textual ones into options->effects. False with a message.
    bool resolve(wren::sim::SimulatorOptions* options, std::string* error) const;

  private:
    std::string shape = "gaussian";
    bool clip = false;
    std::vector<std::string> dead, stuck, glitches, steps, bursts;
};

}  // namespace wren::tools
