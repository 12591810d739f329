// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ReportPageData.h"

#include <algorithm>
#include <limits>

namespace wren::tools {

namespace {

// Flattens a replay into four growing arrays that a page can read by plain index arithmetic. The
// constructor derives the line widths from the capture header, and they stay fixed from then on.
// Each call to add appends one row to each block, padding short lines, so frame f of a block
// starts at f times that block's row length. The names in scalarNames label the scalar row by
// position, so that list and the pushes in add must change together.
constexpr int kLineScalars = 2 + 2 * 4;  // thresholds, then two peaks of four numbers

// Saturates where a plain cast would wrap: 40000 becomes 32767 and -40000 becomes -32768.
std::int16_t clampToShort(int value) {
    return static_cast<std::int16_t>(std::clamp<int>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

// Built once, on first use, and shared by later callers. There are 38 names: 2 for the frame, 10
// for each of the two lines and 16 for sensing and output. The truth fingers are left out because
// their number depends on the capture; scalarsPerFrame counts them separately.
const std::vector<std::string>& InspectData::scalarNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"t", "accepted"};
        for (const char* line : {"A", "B"}) {
            n.push_back(std::string(line) + ".thresholdHigh");
            n.push_back(std::string(line) + ".thresholdLow");
            // Gives names such as A.peak0.index and A.peak0.pos. The four fields must keep the
            // order in which add pushes a peak's numbers.
            for (int k = 0; k < 2; ++k) {
                const std::string p = std::string(line) + ".peak" + std::to_string(k) + ".";
                for (const char* field : {"index", "pos", "value", "taken"}) n.push_back(p + field);
            }
        }
        for (const char* s : {"touching", "pressed", "touchState", "pointer0.state", "pointer0.a",
                              "pointer0.b", "pointer1.state", "pointer1.a", "pointer1.b",
                              "touchCount", "x1", "y1", "state1", "x2", "y2", "state2"})
            n.push_back(s);
        return n;
    }();
    return names;
}

// Line B takes split1 samples and line A the rest of the frame. A frame of 100 with split1 at 40
// gives widths 60 and 40, as long as kMaxRaw allows them. The clamp turns a negative width into 0
// and caps a large one at the tap's capacity.
InspectData::InspectData(const wren::sim::CaptureHeader& h) : header(h) {
    rawWidths[0] = std::clamp(h.frameSize - h.split1, 0, kMaxRaw);
    rawWidths[1] = std::clamp(h.split1, 0, kMaxRaw);
    // A pixel line is never wider than its raw line, so each rise has a reading from which the
    // baseline can be worked out.
    for (int line = 0; line < 2; ++line) pixelWidths[line] = std::min(rawWidths[line], kMaxPixels);
}

// The row length of the scalar block. With two truth fingers it is 38 + 5 * 2 = 48 floats.
int InspectData::scalarsPerFrame() const {
    return static_cast<int>(scalarNames().size()) + 5 * header.truthFingers;
}

// Frames must arrive in capture order, since a row's place in the blocks is its frame number.
// Values are copied, so the caller may reuse both the frame and the tap for the next step.
void InspectData::add(const wren::sim::CaptureFrame& frame, const DspTapFrame& tap) {
    // The first frame's timestamp becomes time zero for the whole page.
    if (frameCount == 0) firstUs = frame.timestampUs;
    for (int line = 0; line < 2; ++line) {
        const DspTapLine& l = tap.lines[line];
        // The loop runs over the fixed width, not over the tap's own count. Samples beyond
        // rawCount become 0, and samples beyond the width are dropped, so the row length never
        // varies.
        for (int i = 0; i < rawWidths[line]; ++i)
            rawBlock.push_back(i < l.rawCount ? static_cast<std::uint8_t>(l.raw[i]) : 0);
        for (int i = 0; i < pixelWidths[line]; ++i) {
            riseBlock.push_back(i < l.pixels ? clampToShort(l.rise[i]) : 0);
            filteredBlock.push_back(i < l.filteredCount ? l.filtered[i] : 0.0f);
        }
    }
    std::vector<float>& s = scalarBlock;
    // The difference is taken in whole microseconds before the change to floating point, so a
    // large starting timestamp costs no precision. A frame 2500000 us after the first gets t =
    // 2.5.
    s.push_back(static_cast<float>(static_cast<double>(frame.timestampUs - firstUs) / 1e6));
    s.push_back(static_cast<float>(tap.accepted));
    for (const DspTapLine& l : tap.lines) {
        s.push_back(l.thresholdHigh);
        s.push_back(l.thresholdLow);
        for (const DspTapPeak& p : l.peaks) {
            s.push_back(static_cast<float>(p.index));
            s.push_back(p.pos);
            s.push_back(p.value);
            s.push_back(static_cast<float>(p.taken));
        }
    }
    const DspTapSensing& sense = tap.sensing;
    for (float v : {static_cast<float>(sense.touching), static_cast<float>(sense.pressed),
                    static_cast<float>(sense.touchState)})
        s.push_back(v);
    for (int k = 0; k < 2; ++k) {
        s.push_back(static_cast<float>(sense.pointerState[k]));
        s.push_back(sense.pointerA[k]);
        s.push_back(sense.pointerB[k]);
    }
    s.push_back(static_cast<float>(tap.touchCount));
    // Index 0 fills x1, y1 and state1, and index 1 fills x2, y2 and state2.
    for (int k = 0; k < 2; ++k) {
        s.push_back(tap.x[k]);
        s.push_back(tap.y[k]);
        s.push_back(static_cast<float>(tap.state[k]));
    }
    // The header's finger count sets the number of groups, not the frame's own list. A finger
    // missing from the frame is written from a default FingerTruth, which keeps the row length
    // equal to scalarsPerFrame.
    for (int f = 0; f < header.truthFingers; ++f) {
        const bool known = f < static_cast<int>(frame.truth.size());
        const wren::sim::FingerTruth truth = known ? frame.truth[f] : wren::sim::FingerTruth{};
        double a = 0.0;
        double b = 0.0;
        // The screen position is turned into sensor coordinates only when the capture has a
        // layout. Without one, a and b are both stored as -1, which marks them as unknown.
        if (header.hasLayout) header.layout.toSensor(truth.x, truth.y, &a, &b);
        s.push_back(static_cast<float>(truth.x));
        s.push_back(static_cast<float>(truth.y));
        s.push_back(truth.down ? 1.0f : 0.0f);
        s.push_back(header.hasLayout ? static_cast<float>(a) : -1.0f);
        s.push_back(header.hasLayout ? static_cast<float>(b) : -1.0f);
    }
    ++frameCount;
}

}  // namespace wren::tools
