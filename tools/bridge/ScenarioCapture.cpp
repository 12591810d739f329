// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ScenarioCapture.h"

#include "ScenarioLibrary.h"
#include "Simulator.h"

namespace wren::tools {

// Turns a scenario name into a finished capture: look up the scenario, let the caller adjust it,
// check the frame layout, then run the simulator. Each of the first three steps can refuse, and
// until they have all passed neither *capture nor *senseMode is touched.
bool ScenarioCapture::build(const std::string& name, int frameSize, int split0, int split1,
                            sim::Capture* capture, int* senseMode, std::string* error,
                            const Adjust& adjust) {
    sim::Scenario scenario;
    if (!sim::ScenarioLibrary::find(name, &scenario)) {
        if (error != nullptr) {
            std::string known;
            // Joins the names with a comma before all but the first.
            for (const std::string& each : sim::ScenarioLibrary::allNames()) {
                known += (known.empty() ? "" : ", ") + each;
            }
            *error = "unknown scenario '" + name + "' (known: " + known + ")";
        }
        return false;
    }
    if (adjust && !adjust(scenario, error)) {
        return false;
    }
    sim::SimulatorOptions options;
    options.frame.frameSize = frameSize;
    options.frame.split0 = split0;
    options.frame.split1 = split1;
    std::string why;
    if (!sim::Simulator::validate(options, &why)) {
        if (error != nullptr) {
            *error = "cannot simulate '" + name + "' for this frame layout: " + why;
        }
        return false;
    }
    // Has to be read before the scenario is moved into the simulator, and after adjust, whose
    // changes it therefore reflects.
    if (senseMode != nullptr) {
        *senseMode = scenario.senseMode;
    }
    sim::Simulator simulator(std::move(scenario), options);
    *capture = simulator.run();
    return true;
}

}  // namespace wren::tools
