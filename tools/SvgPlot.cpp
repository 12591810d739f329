// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace wren::tools {

namespace {

const char* const kPointerColour[2] = {"#1f77b4", "#e6550d"};
const char* const kTruthColour = "#888888";

std::string num(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

}  // namespace

SvgPlot::SvgPlot(const wren::sim::CaptureHeader& h, double screenAspect)
    : header(h), aspect(screenAspect > 0.05 && screenAspect < 20.0 ? screenAspect : 1.0) {}

void SvgPlot::add(std::int64_t timestampUs, const std::vector<wren::sim::FingerTruth>& truth,
                  const dspOutData& out) {
    if (frames.empty()) firstUs = timestampUs;
    frames.push_back({(timestampUs - firstUs) / 1e6, truth, out});
}

void SvgPlot::write(std::ostream& os) const {
    const double width = 960;
    Box screen{50, 50, 560, 560 / aspect};
    if (screen.h > 560) {
        screen.h = 560;
        screen.w = 560 * aspect;
    }
    const int truthRows = header.truthFingers;
    const double rowH = 18, stateH = 36;
    // The row labels stand left of the timeline: 70 px holds "pointer 2".
    Box timeline{80, screen.y + screen.h + 60, width - 130, truthRows * rowH + 2 * stateH + 20};
    const double height = timeline.y + timeline.h + 50;
    const double duration = frames.empty() ? 1.0 : std::max(frames.back().tS, 1e-3);
    auto sx = [&](double x) { return screen.x + std::clamp(x, -0.05, 1.05) * screen.w; };
    auto sy = [&](double y) { return screen.y + std::clamp(y, -0.05, 1.05) * screen.h; };
    auto tx = [&](double t) { return timeline.x + t / duration * timeline.w; };

    std::string svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" +
           num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    std::string title = header.source.empty() ? "replay" : header.source;
    svg += "<text x=\"50\" y=\"30\" font-size=\"14\">" + escape(title) + "</text>\n";
    svg += "<rect x=\"" + num(screen.x) + "\" y=\"" + num(screen.y) + "\" width=\"" +
           num(screen.w) + "\" height=\"" + num(screen.h) +
           "\" fill=\"#fafafa\" stroke=\"black\"/>\n";

    // Paths: one polyline per run of frames in contact (truth) or reported (pointers).
    auto runs = [&](auto active, auto point, const char* colour, double strokeWidth,
                    const char* dash) {
        std::string points;
        std::string last;
        int count = 0;
        double firstX = 0, firstY = 0;
        auto flush = [&]() {
            if (count == 0) return;
            if (count > 1)
                svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
                       "\" stroke-width=\"" + num(strokeWidth) + "\"" + dash + " points=\"" +
                       points + "\"/>\n";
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
            point(f, &x, &y);
            if (count == 0) {
                firstX = sx(x);
                firstY = sy(y);
                last.clear();
            }
            // A still finger repeats its point every frame; one copy draws the same.
            const std::string here = num(sx(x)) + "," + num(sy(y)) + " ";
            if (here != last) {
                points += here;
                last = here;
                ++count;
            }
        }
        flush();
    };
    for (int k = 0; k < truthRows; ++k) {
        runs(
            [k](const Frame& f) {
                return static_cast<std::size_t>(k) < f.truth.size() && f.truth[k].down;
            },
            [k](const Frame& f, double* x, double* y) {
                *x = f.truth[k].x;
                *y = f.truth[k].y;
            },
            kTruthColour, 6, " stroke-opacity=\"0.35\" stroke-linecap=\"round\"");
    }
    runs([](const Frame& f) { return f.out.state1 > 0; },
         [](const Frame& f, double* x, double* y) {
             *x = f.out.x1;
             *y = f.out.y1;
         },
         kPointerColour[0], 1.5, "");
    runs([](const Frame& f) { return f.out.state2 > 0; },
         [](const Frame& f, double* x, double* y) {
             *x = f.out.x2;
             *y = f.out.y2;
         },
         kPointerColour[1], 1.5, "");

    // Legend.
    const double lx = screen.x + screen.w + 30;
    auto legend = [&](double y, const char* colour, double w, const std::string& text,
                      const char* extra) {
        svg += "<line x1=\"" + num(lx) + "\" y1=\"" + num(y) + "\" x2=\"" + num(lx + 30) +
               "\" y2=\"" + num(y) + "\" stroke=\"" + colour + "\" stroke-width=\"" + num(w) +
               "\"" + extra + "/>\n";
        svg += "<text x=\"" + num(lx + 40) + "\" y=\"" + num(y + 4) + "\">" + text + "</text>\n";
    };
    legend(screen.y + 10, kTruthColour, 6, "true finger path", " stroke-opacity=\"0.35\"");
    legend(screen.y + 30, kPointerColour[0], 1.5, "reported pointer 1", "");
    legend(screen.y + 50, kPointerColour[1], 1.5, "reported pointer 2", "");
    svg += "<text x=\"" + num(lx) + "\" y=\"" + num(screen.y + 80) +
           "\" fill=\"#555\">dots mark where a path starts</text>\n";

    // Time line.
    svg += "<rect x=\"" + num(timeline.x) + "\" y=\"" + num(timeline.y) + "\" width=\"" +
           num(timeline.w) + "\" height=\"" + num(timeline.h) +
           "\" fill=\"none\" stroke=\"#ccc\"/>\n";
    const double step = duration > 30 ? 5.0 : duration > 10 ? 2.0 : 1.0;
    for (double t = 0; t <= duration + 1e-9; t += step) {
        svg += "<line x1=\"" + num(tx(t)) + "\" y1=\"" + num(timeline.y) + "\" x2=\"" + num(tx(t)) +
               "\" y2=\"" + num(timeline.y + timeline.h) + "\" stroke=\"#eee\"/>\n";
        svg += "<text x=\"" + num(tx(t)) + "\" y=\"" + num(timeline.y + timeline.h + 15) +
               "\" text-anchor=\"middle\">" + num(t) + " s</text>\n";
    }
    double rowY = timeline.y + 10;
    for (int k = 0; k < truthRows; ++k) {
        svg += "<text x=\"" + num(timeline.x - 5) + "\" y=\"" + num(rowY + 12) +
               "\" text-anchor=\"end\">finger " + std::to_string(k + 1) + "</text>\n";
        for (std::size_t i = 0; i < frames.size();) {
            if (static_cast<std::size_t>(k) >= frames[i].truth.size() || !frames[i].truth[k].down) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < frames.size() && static_cast<std::size_t>(k) < frames[j].truth.size() &&
                   frames[j].truth[k].down)
                ++j;
            const double end = j < frames.size() ? frames[j].tS : duration;
            svg += "<rect x=\"" + num(tx(frames[i].tS)) + "\" y=\"" + num(rowY) + "\" width=\"" +
                   num(std::max(1.0, tx(end) - tx(frames[i].tS))) + "\" height=\"12\" fill=\"" +
                   kTruthColour + "\" fill-opacity=\"0.6\"/>\n";
            i = j;
        }
        rowY += rowH;
    }
    for (int p = 0; p < 2; ++p) {
        svg += "<text x=\"" + num(timeline.x - 5) + "\" y=\"" + num(rowY + stateH / 2 + 4) +
               "\" text-anchor=\"end\">pointer " + std::to_string(p + 1) + "</text>\n";
        std::string points;
        int previous = -1;
        for (const Frame& f : frames) {
            const int state = std::clamp(p == 0 ? f.out.state1 : f.out.state2, 0, 2);
            const double y = rowY + stateH - 4 - state * (stateH - 8) / 2;
            if (previous >= 0 && state != previous) {
                const double yPrev = rowY + stateH - 4 - previous * (stateH - 8) / 2;
                points += num(tx(f.tS)) + "," + num(yPrev) + " ";
            }
            if (previous != state) points += num(tx(f.tS)) + "," + num(y) + " ";
            previous = state;
        }
        if (!frames.empty()) {
            const double y = rowY + stateH - 4 - previous * (stateH - 8) / 2;
            points += num(tx(duration)) + "," + num(y);
        }
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(kPointerColour[p]) +
               "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
        rowY += stateH;
    }
    svg += "<text x=\"" + num(timeline.x) + "\" y=\"" + num(timeline.y - 8) +
           "\" fill=\"#555\">contact (grey) and reported state: low 0, middle 1 touch, high 2 "
           "press</text>\n";
    svg += "</svg>\n";
    os << svg;
}

}  // namespace wren::tools
