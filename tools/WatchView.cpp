// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "WatchView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wren::tools {

namespace {

// Turns one tap frame and the status figures into a list of text lines, without printing.
// renderWatch puts the status first, then a pair of bar charts for each of the two sensor lines, a
// small map of the touches, the key help and the last message, and finally cuts the lines to the
// terminal's width. drawLine reduces samples to columns and leaves scaling by row to bars. Nothing
// is kept between calls.
constexpr int kRawRows = 4;
constexpr int kFilteredRows = 7;
constexpr int kMapWidth = 34;
constexpr int kMapHeight = 9;

// Arguments are always doubles, so patterns may use only floating-point conversions, with %.0f for
// counts. Unused arguments are ignored, and lines needing more than three are joined from pieces.
std::string format(const char* pattern, double a = 0, double b = 0, double c = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// Samples shown per column when the line is wider than the room for it.
int perColumn(int samples, int room) {
    // Rounds up so that all samples fit: 200 samples in 72 columns take 3 each. The result is at
    // least 1 even for no samples, since drawLine divides by it.
    return std::max(1, (samples + room - 1) / std::max(room, 1));
}

// Bars of values (one column per group of samples, the largest of the
// group) on rows from top to bottom between lo and hi, with each column's
// mark drawn as markChar in the row it falls in: over the bar when
// markOnTop, else only where the bar does not reach.
void bars(std::vector<std::string>& out, const std::vector<double>& values, double lo, double hi,
          int rows, const std::vector<double>& marks, char markChar, bool markOnTop,
          const std::string& label) {
    const int columns = static_cast<int>(values.size());
    for (int r = 0; r < rows; ++r) {
        // Row r covers the value band (bottom, top].
        const double top = hi - (hi - lo) * r / rows;
        const double bottom = hi - (hi - lo) * (r + 1) / rows;
        // Later rows get blanks of the label's length, which keeps the bars aligned.
        std::string line = r == 0 ? label : std::string(label.size(), ' ');
        line += '|';
        for (int c = 0; c < columns; ++c) {
            const double v = values[c];
            char ch = ' ';
            // A bar ending inside a row shows # from half the band upwards, else a dot. With 0 to
            // 70 on 7 rows, 45 fills the 40 to 50 row as #, while 43 leaves a dot.
            if (v > bottom) ch = v >= top ? '#' : (v - bottom) * 2 >= top - bottom ? '#' : '.';
            if ((ch == ' ' || markOnTop) && c < static_cast<int>(marks.size()) &&
                marks[c] > bottom && marks[c] <= top)
                ch = markChar;
            line += ch;
        }
        out.push_back(line);
    }
}

void drawLine(std::vector<std::string>& out, const DspTapLine& line, const char* name,
              int columns) {
    // Limits the count to what the tap's arrays hold.
    const int n = std::min(line.pixels, DspTapLine::kMaxPixels);
    const int room = std::max(8, columns - 8);
    const int per = perColumn(n, room);
    const int shown = (n + per - 1) / per;
    // Filtered starts far below any reading, so a group of only negative values keeps its true
    // largest one instead of 0.
    std::vector<double> raw(shown, 0.0), base(shown, 0.0), filtered(shown, -1e30);
    for (int i = 0; i < n; ++i) {
        const int c = i / per;
        raw[c] = std::max(raw[c], static_cast<double>(line.raw[i]));
        // The reading less its rise is the baseline.
        base[c] = std::max(base[c], static_cast<double>(line.raw[i] - line.rise[i]));
        filtered[c] = std::max(filtered[c], static_cast<double>(line.filtered[i]));
    }
    out.push_back(
        std::string("Line ") + name +
        format(": %.0f samples, readings (#) with baseline (_), %.0f per column", n, per));
    // Readings on the line's own range, so that a rise of a few counts shows.
    double lo = 255.0;
    double top = 0.0;
    for (int c = 0; c < shown; ++c) {
        lo = std::min({lo, raw[c], base[c]});
        top = std::max({top, raw[c], base[c]});
    }
    // Widened by 1 each way: a mark exactly on the lower limit falls in no row, and a flat line
    // would otherwise leave a range of zero height.
    bars(out, raw, lo - 1.0, top + 1.0, kRawRows, base, '_', true, "   ");
    // Twice the threshold puts its line mid-chart while the signal is low; higher values stretch
    // the scale. The floor of 1 keeps the height above zero.
    double hi = std::max(line.thresholdHigh * 2.0, 1.0);
    for (double v : filtered) hi = std::max(hi, v);
    const std::vector<double> threshold(shown, line.thresholdHigh);
    bars(out, filtered, 0, hi, kFilteredRows, threshold, '-', false, "   ");
    std::string peaks = "    ";
    peaks.append(static_cast<std::size_t>(shown), ' ');
    // Runs backwards so that peak 0 is drawn last and wins when both fall in one column.
    for (int k = 1; k >= 0; --k) {
        const DspTapPeak& p = line.peaks[k];
        if (p.index < 0 || p.index >= n) continue;
        // The 4 skips the three label blanks and the bar. Index 50 at 3 samples per column lands
        // in column 16, position 20.
        peaks[4 + static_cast<std::size_t>(p.index / per)] = p.taken ? '^' : 'o';
    }
    out.push_back(peaks);
    out.push_back(format("    filtered (#), threshold %.1f (-), peaks ^ taken o not taken: ",
                         line.thresholdHigh) +
                  format("%.1f @ %.0f", line.peaks[0].value, line.peaks[0].index) +
                  format(", %.1f @ %.0f", line.peaks[1].value, line.peaks[1].index));
}

void drawMap(std::vector<std::string>& out, const DspTapFrame& tap) {
    std::vector<std::string> map(kMapHeight, std::string(kMapWidth, ' '));
    for (int k = 0; k < 2; ++k) {
        if (tap.state[k] <= 0) continue;
        // Scales 0 to 1 onto the cells, rounding to the nearest: x 0.5 gives 17 of 0 to 33.
        // Clamping keeps a position outside that range on the edge instead of outside the string.
        const int x =
            std::clamp(static_cast<int>(tap.x[k] * (kMapWidth - 1) + 0.5), 0, kMapWidth - 1);
        const int y =
            std::clamp(static_cast<int>(tap.y[k] * (kMapHeight - 1) + 0.5), 0, kMapHeight - 1);
        // State 2 shows the digit and other positive states the letter. When both touches share a
        // cell, the second replaces the first.
        map[y][x] = tap.state[k] == 2 ? static_cast<char>('1' + k) : (k ? 'b' : 'a');
    }
    out.push_back("Screen: 1 2 pressed, a b touching    +" + std::string(kMapWidth, '-') + "+");
    for (int r = 0; r < kMapHeight; ++r) {
        std::string left =
            r == 0   ? format("  touches %.0f", tap.touchCount)
            : r == 1 ? format("  1: %.3f %.3f state %.0f", tap.x[0], tap.y[0], tap.state[0])
            : r == 2 ? format("  2: %.3f %.3f state %.0f", tap.x[1], tap.y[1], tap.state[1])
                     : "";
        // Padded or cut to 36 so that the map's left edge meets the bottom border.
        left.resize(36, ' ');
        out.push_back(left + "|" + map[r] + "|");
    }
    out.push_back(std::string(36, ' ') + "+" + std::string(kMapWidth, '-') + "+");
}

}  // namespace

std::vector<std::string> renderWatch(const DspTapFrame& tap, const WatchStatus& status,
                                     int columns) {
    std::vector<std::string> out;
    out.push_back("wren watch: " + status.source + (status.paused ? "  [paused]" : ""));
    out.push_back(
        format("frames %.0f  %.1f frames/s  refused %.0f", status.frames, status.framesPerSecond,
               status.refused) +
        format("  resyncs %.0f  slow polls %.0f", status.resyncs, status.slowPolls) +
        (status.pollEverySeconds > 0 ? format(" (every %.2f s)", status.pollEverySeconds) : ""));
    out.push_back(
        format("Threshold %.0f  Sensitivity %.0f  ", status.threshold, status.sensitivity) +
        format("Split0 %.0f  Split1 %.0f", status.split0, status.split1) +
        "  (new values reach the stages at the next slow poll; splits at once)");
    drawLine(out, tap.lines[0], "A", columns);
    drawLine(out, tap.lines[1], "B", columns);
    drawMap(out, tap);
    out.push_back(
        "Keys: t/T Threshold -/+  s/S Sensitivity -/+  a/A Split0 -/+  b/B Split1 -/+  "
        "w save  p pause  q quit");
    // Added even when empty. The cut that follows matters to the redraw: a line that wrapped would
    // take two rows and shift everything below it.
    out.push_back(status.message);
    for (std::string& line : out)
        if (static_cast<int>(line.size()) > columns) line.resize(static_cast<std::size_t>(columns));
    return out;
}

}  // namespace wren::tools
