// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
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
    static constexpr double kRowHeight = 18;    // a finger's contact row, px
    static constexpr double kStateHeight = 36;  // a pointer's state row, px

    struct Box {
        double x = 0, y = 0, w = 0, h = 0;
    };
    struct Layout {
        double width = 960;
        double height = 0;
        Box screen;
        Box timeline;
        double duration = 1.0;      // seconds the time line spans
        double sx(double x) const;  // screen coordinate to picture x
        double sy(double y) const;
        double tx(double t) const;  // seconds to picture x on the time line
    };
    struct Frame {
        double tS = 0.0;
        std::vector<wren::sim::FingerTruth> truth;
        dspOutData out;
    };
    Layout layout() const;
    void writeScreen(std::string& svg, const Layout& l) const;
    template <typename Active, typename Point>
    void writeRuns(std::string& svg, const Layout& l, Active active, Point point,
                   const char* colour, double strokeWidth, const char* dash) const;
    void writePaths(std::string& svg, const Layout& l) const;
    void writeLegend(std::string& svg, const Layout& l) const;
    void writeTimeAxis(std::string& svg, const Layout& l) const;
    void writeContactRows(std::string& svg, const Layout& l, double& rowY) const;
    void writeStateRows(std::string& svg, const Layout& l, double& rowY) const;

    wren::sim::CaptureHeader header;
    double aspect = 1.0;
    std::int64_t firstUs = 0;
    std::vector<Frame> frames;
};

}  // namespace wren::tools
