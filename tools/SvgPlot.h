// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include <wren/dspOutData.h>
#include "Capture.h"

namespace wren::tools {

// Collects a replay frame by frame and draws it as one SVG picture: on top
// the screen with the true finger paths (grey) under the reported ones (one
// colour per output pointer), below a time line with each finger's contact
// and each pointer's state (0, 1, 2).
class SvgPlot {
  public:
    // aspect = screen width / height, for the screen panel's shape.
    SvgPlot(const wren::sim::CaptureHeader& header, double aspect);

    void add(std::int64_t timestampUs, const std::vector<wren::sim::FingerTruth>& truth,
             const dspOutData& out);
    void write(std::ostream& out) const;

  private:
    struct Frame {
        double tS = 0.0;
        std::vector<wren::sim::FingerTruth> truth;
        dspOutData out;
    };
    wren::sim::CaptureHeader header;
    double aspect = 1.0;
    std::int64_t firstUs = 0;
    std::vector<Frame> frames;
};

}  // namespace wren::tools
