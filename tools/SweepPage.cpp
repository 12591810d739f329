// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SweepPage.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>

#include "HtmlEscape.h"

namespace wren::tools {

namespace {

// Writes the sweep table as one HTML page with its styles and drawings inside it. Each measured
// column gets a small SVG line chart over the first axis, with one line for each value of the
// second axis, and the full table follows. The charts take the numbers from table.values and the
// table takes the text from table.rows, both indexed by combination. Colours are given out in the
// sorted order of the second axis's values and repeat after eight lines.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                    "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};

// One small line chart of column `figure` over column 0.
void chart(const SweepTable& table, std::size_t figure, std::ostream& out) {
    const double w = 320;
    const double h = 180;
    const double left = 48;
    const double bottom = 28;
    // There is no yMin, because the vertical scale starts at 0.
    double xMin = INFINITY, xMax = -INFINITY, yMax = -INFINITY;
    for (const auto& v : table.values) {
        xMin = std::min(xMin, v[0]);
        xMax = std::max(xMax, v[0]);
        // NAN stands for a failed combination or a latency that was not measured.
        if (!std::isnan(v[figure])) yMax = std::max(yMax, v[figure]);
    }
    // Keeps py() from dividing by zero when the values are all 0, and replaces the -INFINITY left
    // when there are none.
    if (!(yMax > 0)) yMax = 1;
    // A single value on the first axis would otherwise make px() divide by zero.
    if (!(xMax > xMin)) xMax = xMin + 1;
    // The plot is 264 wide, so the middle of the range lands on 48 + 132 = 180.
    auto px = [&](double x) { return left + (x - xMin) / (xMax - xMin) * (w - left - 8); };
    // SVG's y grows downwards: 0 lies at 152, yMax at 8 and half of it at 80.
    auto py = [&](double y) { return h - bottom - y / yMax * (h - bottom - 8); };
    // Lines keyed by the second axis's value (a single line without one).
    std::map<double, std::vector<std::pair<double, double>>> lines;
    for (const auto& v : table.values) {
        const double series = table.axisCount > 1 ? v[1] : 0.0;
        if (!std::isnan(v[figure])) lines[series].emplace_back(v[0], v[figure]);
    }
    // The precision of 3 is for the yMax label only; 6 is the stream's default and is put back for
    // the coordinates.
    out << "<figure><figcaption>" << htmlEscape(table.columns[figure]) << "</figcaption>"
        << "<svg width='" << w << "' height='" << h << "' viewBox='0 0 " << w << " " << h
        << "'><rect x='" << left << "' y='8' width='" << (w - left - 8) << "' height='"
        << (h - bottom - 8) << "' fill='#fafafa' stroke='#ccc'/>"
        << "<text x='4' y='14' font-size='10'>" << std::setprecision(3) << yMax
        << std::setprecision(6) << "</text>"
        << "<text x='4' y='" << (h - bottom) << "' font-size='10'>0</text>"
        << "<text x='" << left << "' y='" << (h - 8) << "' font-size='10'>" << xMin << "</text>"
        << "<text x='" << (w - 40) << "' y='" << (h - 8) << "' font-size='10'>" << xMax
        << "</text><text x='" << (w / 2) << "' y='" << (h - 8) << "' font-size='10'>"
        << htmlEscape(table.columns[0]) << "</text>";
    int colour = 0;
    for (const auto& [series, points] : lines) {
        out << "<polyline fill='none' stroke-width='1.5' stroke='" << kColours[colour % 8]
            << "' points='";
        for (const auto& [x, y] : points) out << px(x) << "," << py(y) << " ";
        out << "'/>";
        // A polyline with one point draws nothing, so the dots are what shows a series with a
        // single value.
        for (const auto& [x, y] : points)
            out << "<circle r='2.5' fill='" << kColours[colour % 8] << "' cx='" << px(x) << "' cy='"
                << py(y) << "'/>";
        ++colour;
    }
    out << "</svg>";
    if (table.axisCount > 1) {
        out << "<div class='legend'>";
        // Counts from 0 again over the same map, so each legend entry gets the colour of its line.
        colour = 0;
        for (const auto& entry : lines) {
            out << "<span style='color:" << kColours[colour++ % 8] << "'>&#9632; "
                << htmlEscape(table.columns[1]) << "=" << entry.first << "</span> ";
        }
        out << "</div>";
    }
    out << "</figure>\n";
}

}  // namespace

// Needs at least one axis, since the charts read column 0 as their x value. Write errors stay in
// the stream for the caller to test.
void writeSweepPage(const SweepTable& table, const std::string& title, bool truth,
                    std::ostream& out) {
    out << "<!DOCTYPE html>\n<html lang='en'><head><meta charset='utf-8'>"
        << "<title>wren sweep</title><style>"
        << "body{font:14px sans-serif;margin:1.5em}table{border-collapse:collapse}"
        << "td,th{padding:2px 8px;text-align:right;border-bottom:1px solid #ddd}"
        << "tr.best{background:#e6f4e6;font-weight:bold}figure{display:inline-block;margin:8px}"
        << "figcaption{font-weight:bold}.legend{font-size:11px}</style></head><body>\n"
        << "<h1>wren sweep</h1><p>" << htmlEscape(title) << "</p>\n";
    out << "<p>"
        << (truth ? "The best combination has the fewest missed contacts plus false "
                    "touches, then the smallest mean error, then the shortest latency."
                  : "No ground truth: the best combination has the fewest short "
                    "contacts, then the least held jitter.")
        << "</p>\n";
    // The axis columns come first, so starting at axisCount charts only the measured ones: 7 of 9
    // columns with two axes and ground truth.
    for (std::size_t k = static_cast<std::size_t>(table.axisCount); k < table.columns.size(); ++k)
        chart(table, k, out);
    out << "<table id='sweep'><thead><tr><th></th>";
    for (const std::string& c : table.columns) out << "<th>" << htmlEscape(c) << "</th>";
    out << "</tr></thead><tbody>\n";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // With best at -1 no row is highlighted.
        const bool best = static_cast<int>(i) == table.best;
        out << "<tr" << (best ? " class='best'" : "") << "><td>" << (best ? "best" : "") << "</td>";
        for (const std::string& cell : table.rows[i]) out << "<td>" << htmlEscape(cell) << "</td>";
        out << "</tr>\n";
    }
    out << "</tbody></table></body></html>\n";
}

}  // namespace wren::tools
