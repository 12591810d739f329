// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "HtmlEscape.h"

namespace wren::tools {

namespace {

// Collects the frames of a replay and draws them as one SVG picture: finger paths on a screen
// panel, and contacts and pointer states along a time line. write() computes the layout once and
// hands it to the part writers, which append to one string. The screen part must come first
// because it opens the svg element that write() closes at the end. Later elements paint over
// earlier ones, and the two row writers share a running y position, so their order matters as
// well.
const char* const kPointerColour[2] = {"#1f77b4", "#e6550d"};
const char* const kTruthColour = "#888888";

// One decimal is a tenth of a pixel: 12.34 becomes "12.3". writeRuns() compares this text, so the
// rounding also decides which points count as equal.
std::string num(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

}  // namespace

// An aspect outside 0.05 to 20, zero and NaN included, becomes 1.0, a square panel; this keeps the
// division in layout() away from zero.
SvgPlot::SvgPlot(const wren::sim::CaptureHeader& h, double screenAspect)
    : header(h), aspect(screenAspect > 0.05 && screenAspect < 20.0 ? screenAspect : 1.0) {}

void SvgPlot::add(std::int64_t timestampUs, const std::vector<wren::sim::FingerTruth>& truth,
                  const dspOutData& out) {
    // Times are seconds since the first frame: with a first stamp of 2000000 us, one of 2010000 us
    // is stored as 0.01.
    if (frames.empty()) firstUs = timestampUs;
    frames.push_back({(timestampUs - firstUs) / 1e6, truth, out});
}

// Where everything goes: the screen panel on top (its shape from the aspect),
// the legend right of it, the time line below with one row per finger and
// two rows of pointer states.
SvgPlot::Layout SvgPlot::layout() const {
    Layout l;
    l.screen = {50, 50, 560, 560 / aspect};
    // The longer side is 560 px. An aspect of 1.6 gives 560 x 350; 0.5 would give a height of
    // 1120, so the height is cut to 560 and the width becomes 280.
    if (l.screen.h > 560) {
        l.screen.h = 560;
        l.screen.w = 560 * aspect;
    }
    // The row labels stand left of the timeline: 70 px holds "pointer 2".
    l.timeline = {80, l.screen.y + l.screen.h + 60, l.width - 130,
                  header.truthFingers * kRowHeight + 2 * kStateHeight + 20};
    // The 50 px below the time line leave room for the second marks, which writeTimeAxis() puts 15
    // px under it.
    l.height = l.timeline.y + l.timeline.h + 50;
    // The last frame's time is the full width. The lower bound matters for a single frame, whose
    // time is 0 and which tx() would otherwise divide by.
    l.duration = frames.empty() ? 1.0 : std::max(frames.back().tS, 1e-3);
    return l;
}

// Points off the screen stay visible up to 5 % outside the panel. On a panel 560 px wide that is
// 28 px, which ends just short of the legend 30 px to the right.
double SvgPlot::Layout::sx(double x) const {
    return screen.x + std::clamp(x, -0.05, 1.05) * screen.w;
}
double SvgPlot::Layout::sy(double y) const {
    return screen.y + std::clamp(y, -0.05, 1.05) * screen.h;
}
// Not clamped: a time later than the last frame's would land right of the box.
double SvgPlot::Layout::tx(double t) const {
    return timeline.x + t / duration * timeline.w;
}

void SvgPlot::write(std::ostream& os) const {
    const Layout l = layout();
    std::string svg;
    writeScreen(svg, l);
    writePaths(svg, l);
    writeLegend(svg, l);
    writeTimeAxis(svg, l);
    // The rows start 10 px inside the box; the 20 px that layout() adds to its height are this
    // margin and the same one at the bottom. Both row writers move rowY down by what they used.
    double rowY = l.timeline.y + 10;
    writeContactRows(svg, l, rowY);
    writeStateRows(svg, l, rowY);
    svg += "<text x=\"" + num(l.timeline.x) + "\" y=\"" + num(l.timeline.y - 8) +
           "\" fill=\"#555\">contact (grey) and reported state: low 0, middle 1 touch, high 2 "
           "press</text>\n";
    svg += "</svg>\n";
    os << svg;
}

void SvgPlot::writeScreen(std::string& svg, const Layout& l) const {
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(l.width) + "\" height=\"" +
           num(l.height) + "\" viewBox=\"0 0 " + num(l.width) + " " + num(l.height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The source is free text, so it is escaped before it goes into the markup.
    std::string title = header.source.empty() ? "replay" : header.source;
    svg += "<text x=\"50\" y=\"30\" font-size=\"14\">" + htmlEscape(title) + "</text>\n";
    svg += "<rect x=\"" + num(l.screen.x) + "\" y=\"" + num(l.screen.y) + "\" width=\"" +
           num(l.screen.w) + "\" height=\"" + num(l.screen.h) +
           "\" fill=\"#fafafa\" stroke=\"black\"/>\n";
}

// One polyline per run of frames in which active(frame) holds, with a dot
// where the run starts; point(frame, &x, &y) gives the position.
template <typename Active, typename Point>
void SvgPlot::writeRuns(std::string& svg, const Layout& l, Active active, Point point,
                        const char* colour, double strokeWidth, const char* dash) const {
    std::string points;
    std::string last;
    int count = 0;
    double firstX = 0, firstY = 0;
    // Ends the current run, if there is one. A run with a single distinct point gets only its dot,
    // since a line needs two.
    auto flush = [&]() {
        if (count == 0) return;
        if (count > 1)
            svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
                   "\" stroke-width=\"" + num(strokeWidth) + "\"" + dash + " points=\"" + points +
                   "\"/>\n";
        svg += "<circle cx=\"" + num(firstX) + "\" cy=\"" + num(firstY) + "\" r=\"3\" fill=\"" +
               colour + "\"/>\n";
        points.clear();
        count = 0;
    };
    for (const Frame& f : frames) {
        double x = 0, y = 0;
        if (!active(f)) {
            flush();
            continue;
        }
        // Called only once active() holds, because the truth callbacks index the finger without a
        // check of their own.
        point(f, &x, &y);
        if (count == 0) {
            firstX = l.sx(x);
            firstY = l.sy(y);
            // Without this, a run starting exactly where the previous one ended would have its
            // first point dropped as a repeat, and a still finger there would leave no dot at all.
            last.clear();
        }
        // A still finger repeats its point every frame; one copy draws the same.
        const std::string here = num(l.sx(x)) + "," + num(l.sy(y)) + " ";
        // So count is the number of distinct successive points, not of frames: positions 0.5, 0.5,
        // 0.6 give 2.
        if (here != last) {
            points += here;
            last = here;
            ++count;
        }
    }
    // Draws a run that is still active in the last frame.
    flush();
}

void SvgPlot::writePaths(std::string& svg, const Layout& l) const {
    // The true paths go first, wide and translucent, so that the thin pointer lines lie on top of
    // them.
    for (int k = 0; k < header.truthFingers; ++k) {
        writeRuns(
            svg, l,
            [k](const Frame& f) {
                // A frame may carry fewer fingers than the header announces; a missing one counts
                // as not down.
                return static_cast<std::size_t>(k) < f.truth.size() && f.truth[k].down;
            },
            [k](const Frame& f, double* x, double* y) {
                *x = f.truth[k].x;
                *y = f.truth[k].y;
            },
            kTruthColour, 6, " stroke-opacity=\"0.35\" stroke-linecap=\"round\"");
    }
    // Touch and press both count as active, so a change between the two does not break the line.
    writeRuns(
        svg, l, [](const Frame& f) { return f.out.state1 > 0; },
        [](const Frame& f, double* x, double* y) {
            *x = f.out.x1;
            *y = f.out.y1;
        },
        kPointerColour[0], 1.5, "");
    writeRuns(
        svg, l, [](const Frame& f) { return f.out.state2 > 0; },
        [](const Frame& f, double* x, double* y) {
            *x = f.out.x2;
            *y = f.out.y2;
        },
        kPointerColour[1], 1.5, "");
}

void SvgPlot::writeLegend(std::string& svg, const Layout& l) const {
    const double lx = l.screen.x + l.screen.w + 30;
    auto legend = [&](double y, const char* colour, double w, const std::string& text,
                      const char* extra) {
        svg += "<line x1=\"" + num(lx) + "\" y1=\"" + num(y) + "\" x2=\"" + num(lx + 30) +
               "\" y2=\"" + num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"" + num(w) +
               "\"" + extra + "/>\n";
        svg += "<text x=\"" + num(lx + 40) + "\" y=\"" + num(y + 4) + "\">" + text + "</text>\n";
    };
    // Colours, widths and opacity repeat those used in writePaths(); change them together.
    legend(l.screen.y + 10, kTruthColour, 6, "true finger path", " stroke-opacity=\"0.35\"");
    legend(l.screen.y + 30, kPointerColour[0], 1.5, "reported pointer 1", "");
    legend(l.screen.y + 50, kPointerColour[1], 1.5, "reported pointer 2", "");
    svg += "<text x=\"" + num(lx) + "\" y=\"" + num(l.screen.y + 80) +
           "\" fill=\"#555\">dots mark where a path starts</text>\n";
}

void SvgPlot::writeTimeAxis(std::string& svg, const Layout& l) const {
    svg += "<rect x=\"" + num(l.timeline.x) + "\" y=\"" + num(l.timeline.y) + "\" width=\"" +
           num(l.timeline.w) + "\" height=\"" + num(l.timeline.h) +
           "\" fill=\"none\" stroke=\"#ccc\"/>\n";
    // Keeps the labels apart on long captures: 8 s gets a mark every second, 12 s every 2 s and 40
    // s every 5 s.
    const double step = l.duration > 30 ? 5.0 : l.duration > 10 ? 2.0 : 1.0;
    // The small tolerance keeps the mark at the right edge when rounding left the duration a hair
    // under a whole second.
    for (double t = 0; t <= l.duration + 1e-9; t += step) {
        svg += "<line x1=\"" + num(l.tx(t)) + "\" y1=\"" + num(l.timeline.y) + "\" x2=\"" +
               num(l.tx(t)) + "\" y2=\"" + num(l.timeline.y + l.timeline.h) +
               "\" stroke=\"#eee\"/>\n";
        svg += "<text x=\"" + num(l.tx(t)) + "\" y=\"" + num(l.timeline.y + l.timeline.h + 15) +
               "\" text-anchor=\"middle\">" + num(t) + " s</text>\n";
    }
}

// One row per finger: a grey bar for every run of frames in contact.
void SvgPlot::writeContactRows(std::string& svg, const Layout& l, double& rowY) const {
    for (int k = 0; k < header.truthFingers; ++k) {
        const auto finger = static_cast<std::size_t>(k);
        svg += "<text x=\"" + num(l.timeline.x - 5) + "\" y=\"" + num(rowY + 12) +
               "\" text-anchor=\"end\">finger " + std::to_string(k + 1) + "</text>\n";
        auto down = [&](std::size_t i) {
            return finger < frames[i].truth.size() && frames[i].truth[finger].down;
        };
        // No increment here: the body steps over one frame without contact or jumps past a whole
        // run.
        for (std::size_t i = 0; i < frames.size();) {
            if (!down(i)) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < frames.size() && down(j)) ++j;
            // The bar reaches to the first frame without contact: down from 0.02 s and up at 0.05
            // s draws 0.02 to 0.05. A contact that lasts to the end runs to the right edge.
            const double end = j < frames.size() ? frames[j].tS : l.duration;
            // At least 1 px wide, or a contact that begins in the last frame would have no width
            // and not show.
            svg += "<rect x=\"" + num(l.tx(frames[i].tS)) + "\" y=\"" + num(rowY) + "\" width=\"" +
                   num(std::max(1.0, l.tx(end) - l.tx(frames[i].tS))) + "\" height=\"12\" fill=\"" +
                   kTruthColour + "\" fill-opacity=\"0.6\"/>\n";
            i = j;
        }
        rowY += kRowHeight;
    }
}

// One row per output pointer: its state as a step line, low 0 to high 2.
void SvgPlot::writeStateRows(std::string& svg, const Layout& l, double& rowY) const {
    for (int p = 0; p < 2; ++p) {
        svg += "<text x=\"" + num(l.timeline.x - 5) + "\" y=\"" + num(rowY + kStateHeight / 2 + 4) +
               "\" text-anchor=\"end\">pointer " + std::to_string(p + 1) + "</text>\n";
        // State 0 lies 4 px above the row's lower edge and state 2 lies 4 px below its upper edge,
        // with state 1 halfway.
        auto level = [&](int state) {
            return rowY + kStateHeight - 4 - state * (kStateHeight - 8) / 2;
        };
        std::string points;
        int previous = -1;
        for (const Frame& f : frames) {
            // Clamped so that an unexpected state cannot draw into a neighbouring row.
            const int state = std::clamp(p == 0 ? f.out.state1 : f.out.state2, 0, 2);
            // A change adds two points at the same time, old level then new, which makes the step
            // vertical. States 0, 0, 1 at 0, 0.01 and 0.02 s give (0, low), (0.02, low), (0.02,
            // middle). The initial -1 leaves out the old level for the first frame.
            if (previous >= 0 && state != previous)
                points += num(l.tx(f.tS)) + "," + num(level(previous)) + " ";
            if (previous != state) points += num(l.tx(f.tS)) + "," + num(level(state)) + " ";
            previous = state;
        }
        // Carries the last level on to the right edge; with no frames there is no level to carry.
        if (!frames.empty()) points += num(l.tx(l.duration)) + "," + num(level(previous));
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(kPointerColour[p]) +
               "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
        rowY += kStateHeight;
    }
}

}  // namespace wren::tools
