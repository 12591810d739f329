// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wren/DspSignalTap.h>
#include "Capture.h"

namespace wren::tools {

// Everything the inspection page shows, frame by frame, taken from the
// library's signal tap during a replay. Lines have a fixed width (the widest
// seen); a frame with fewer samples leaves the rest at 0.
class InspectData {
  public:
    // Per-frame numbers other than the lines, in this order; then five per
    // ground-truth finger: x, y, down, a, b (its sensor position).
    static const std::vector<std::string>& scalarNames();

    explicit InspectData(const wren::sim::CaptureHeader& header);

    // One frame: its capture record and what the tap holds after it.
    void add(const wren::sim::CaptureFrame& frame, const DspTapFrame& tap);

    int frames() const { return frameCount; }
    int rawWidth(int line) const { return rawWidths[line]; }
    int pixelWidth(int line) const { return pixelWidths[line]; }
    int scalarsPerFrame() const;

    // The four blocks the page reads as typed arrays, each frame after frame:
    // raw readings (u8, line A then B), rises (i16, baseline = raw - rise),
    // filtered lines (f32) and the scalars (f32).
    const std::vector<std::uint8_t>& raw() const { return rawBlock; }
    const std::vector<std::int16_t>& rise() const { return riseBlock; }
    const std::vector<float>& filtered() const { return filteredBlock; }
    const std::vector<float>& scalars() const { return scalarBlock; }

    static constexpr int kMaxRaw = DspTapLine::kMaxRaw;
    static constexpr int kMaxPixels = DspTapLine::kMaxPixels;

  private:
    wren::sim::CaptureHeader header;
    int frameCount = 0;
    int rawWidths[2] = {0, 0};
    int pixelWidths[2] = {0, 0};
    std::int64_t firstUs = 0;
    std::vector<std::uint8_t> rawBlock;
    std::vector<std::int16_t> riseBlock;
    std::vector<float> filteredBlock;
    std::vector<float> scalarBlock;
};

}  // namespace wren::tools
