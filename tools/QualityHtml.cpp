// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The quality battery as a page a person reads: the table, then per row the
// pictures behind it, in one file with no outside resources.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "HtmlEscape.h"
#include "QualityReport.h"
#include "SvgPlot.h"

namespace wren::tools {

namespace {

using wren::sim::BatteryJob;
using wren::sim::JobResult;
using wren::sim::QualityRow;

// Builds the HTML page of a battery run: a summary table whose rows link to sections further down,
// each with an inline SVG picture. The picture is chosen by the row's id first, then by whether
// the row carries single values, and otherwise shows the job that fits the truth worst. Jobs are
// looked up by name, and the index found serves both the job list and the result list, so the two
// must run in parallel. Coordinates in the frames are fractions of the screen, scaled to pixels or
// millimetres where they are drawn.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Holds references only, so both vectors must outlive it. results[i] has to belong to jobs[i],
// because find() searches the jobs and its callers use the index on the results.
struct Jobs {
    const std::vector<BatteryJob>& jobs;
    const std::vector<JobResult>& results;

    // Index of the named job, or -1.
    int find(const std::string& name) const {
        // A linear search; with duplicate names the first one wins.
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].name == name) return static_cast<int>(i);
        return -1;
    }
};

// The screen at its aspect, width px wide, with the true paths of every
// listed job in grey and the reports in blue; for holds (a finger that does
// not move) a dot at the truth and a red line to the mean report, drawn
// `magnify` times longer than it is.
std::string screenMap(const Jobs& all, const std::vector<std::string>& names,
                      const wren::sim::ScreenSize& screen, double magnify, const char* caption) {
    const double w = 720;
    // The height follows from the screen's proportions: 223 x 126 mm gives 720 * 126 / 223, about
    // 406.8 px.
    const double h = w * screen.heightMm / screen.widthMm;
    const double m = 20;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w + 2 * m) +
                      "\" height=\"" + num(h + 2 * m + 20) + "\" font-family=\"sans-serif\" " +
                      "font-size=\"12\"><rect x=\"" + num(m) + "\" y=\"" + num(m) + "\" width=\"" +
                      num(w) + "\" height=\"" + num(h) + "\" fill=\"#fafafa\" stroke=\"black\"/>";
    // Positions may leave the screen by 2% and are then held there. At 720 px that is 14.4 px,
    // which still fits in the 20 px margin, so a stray report stays visible near the edge.
    auto px = [&](double x) { return num(m + std::clamp(x, -0.02, 1.02) * w); };
    auto py = [&](double y) { return num(m + std::clamp(y, -0.02, 1.02) * h); };
    for (const std::string& name : names) {
        const int i = all.find(name);
        if (i < 0) continue;
        const JobResult& r = all.results[static_cast<std::size_t>(i)];
        std::string truth, reported;
        double sumX = 0, sumY = 0;
        int n = 0;
        bool moving = false;
        // Thins long jobs for the paths: 10000 frames give a stride of 2 and 5000 candidate
        // points, while fewer than 8000 frames are all kept.
        const std::size_t stride = std::max<std::size_t>(1, r.frames.size() / 4000);
        for (std::size_t k = 0; k < r.frames.size(); ++k) {
            const auto& f = r.frames[k];
            const bool down = !f.truth.empty() && f.truth[0].down;
            // A frame counts as held when the finger was down in the frame before at exactly the
            // same true place. The first frame of a touch is therefore never held, and its report
            // stays out of the mean.
            const bool held = down && k > 0 && r.frames[k - 1].truth[0].down &&
                              r.frames[k - 1].truth[0].x == f.truth[0].x &&
                              r.frames[k - 1].truth[0].y == f.truth[0].y;
            // Set once the finger is down in two successive frames at different places, and kept
            // for the rest of the job. From then on the job is drawn as paths and no more hold
            // marks are added.
            moving = moving || (down && !held && k > 0 && r.frames[k - 1].truth[0].down);
            if (held && f.out.state1 > 0) {
                sumX += f.out.x1;
                sumY += f.out.y1;
                ++n;
            }
            // A hold ends at the first frame that is not held or at the last frame of the job. In
            // both cases frame k - 1 still belongs to the hold, so the true place is read from
            // there.
            const bool endOfHold = n > 0 && (!held || k + 1 == r.frames.size());
            if (endOfHold && !moving) {
                const double tx = r.frames[k - 1].truth[0].x;
                const double ty = r.frames[k - 1].truth[0].y;
                // Stretches the error away from the true place: with magnify 10, a truth of 0.50
                // and a mean of 0.51, the line ends at 0.60.
                const double ex = tx + magnify * (sumX / n - tx);
                const double ey = ty + magnify * (sumY / n - ty);
                svg += "<line x1=\"" + px(tx) + "\" y1=\"" + py(ty) + "\" x2=\"" + px(ex) +
                       "\" y2=\"" + py(ey) + "\" stroke=\"#d62728\" stroke-width=\"1.5\"/>";
                svg +=
                    "<circle cx=\"" + px(tx) + "\" cy=\"" + py(ty) + "\" r=\"2\" fill=\"#444\"/>";
            }
            // Clears the sums after the hold has been drawn, so that the next hold starts from
            // nothing.
            if (!held) sumX = sumY = n = 0;
            // Thinning comes after the hold bookkeeping, so the means use every frame and only the
            // paths lose points.
            if (k % stride != 0) continue;
            if (down)
                truth += (truth.empty() ? "M" : " L") + px(f.truth[0].x) + " " + py(f.truth[0].y);
            // Reports are drawn only while the finger is truly down. M starts the path at its
            // first point and L continues it, so later touches of the same job are joined to the
            // same line.
            if (f.out.state1 > 0 && down)
                reported += (reported.empty() ? "M" : " L") + px(f.out.x1) + " " + py(f.out.y1);
        }
        if (moving) {
            svg += "<path d=\"" + truth + "\" fill=\"none\" stroke=\"#999\" stroke-width=\"3\"/>";
            svg += "<path d=\"" + reported +
                   "\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"1\"/>";
        }
    }
    svg += "<text x=\"" + num(m) + "\" y=\"" + num(h + 2 * m + 12) + "\">" + htmlEscape(caption) +
           "</text></svg>";
    return svg;
}

// Keeps the order of the job list; an unknown group gives an empty list.
std::vector<std::string> jobsOf(const std::vector<BatteryJob>& jobs, const char* group) {
    std::vector<std::string> out;
    for (const BatteryJob& j : jobs)
        if (j.group == group) out.push_back(j.name);
    return out;
}

// The hold grid as an even 15 x 15 table of cells, one per hold, whatever
// the spacing of the holds on the screen: in each an arrow from the true place
// to the mean report at 8 px per mm, green within the accuracy limit of its
// band (1 mm, or 2 mm within 3.5 mm of an edge), red beyond. The axes give
// the true positions in mm.
std::string gridMap(const Jobs& all, const wren::sim::ScreenSize& screen) {
    const std::vector<double> xs = wren::sim::battery::gridPositionsMm(screen.widthMm);
    const std::vector<double> ys = wren::sim::battery::gridPositionsMm(screen.heightMm);
    const double cell = 46, m = 50, pxPerMm = 8;
    const double w = cell * xs.size(), h = cell * ys.size();
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w + 2 * m) +
                      "\" height=\"" + num(h + 2 * m + 20) +
                      "\" font-family=\"sans-serif\" font-size=\"10\">";
    for (std::size_t c = 0; c < xs.size(); ++c)
        svg += "<text x=\"" + num(m + (c + 0.5) * cell) + "\" y=\"" + num(m - 6) +
               "\" text-anchor=\"middle\">" + num(xs[c]) + "</text>";
    for (std::size_t r = 0; r < ys.size(); ++r)
        svg += "<text x=\"" + num(m - 4) + "\" y=\"" + num(m + (r + 0.5) * cell + 3) +
               "\" text-anchor=\"end\">" + num(ys[r]) + "</text>";
    // Finds the row or column whose position is nearest to a hold. An exact match is not needed,
    // so rounding in the conversion from fractions to millimetres does no harm; on a tie the lower
    // index stays.
    auto index = [](const std::vector<double>& positions, double mm) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (std::fabs(positions[i] - mm) < std::fabs(positions[best] - mm)) best = i;
        return best;
    };
    for (const std::string& name : jobsOf(all.jobs, "grid")) {
        const int i = all.find(name);
        if (i < 0) continue;
        const JobResult& r = all.results[static_cast<std::size_t>(i)];
        double sx = 0, sy = 0;
        int n = 0;
        for (std::size_t k = 0; k < r.frames.size(); ++k) {
            const auto& f = r.frames[k];
            const bool down = f.truth[0].down;
            if (down && f.out.state1 > 0) {
                // Sums the signed error in millimetres, so errors in opposite directions cancel
                // and the arrow shows the offset of the mean, not the scatter.
                sx += f.out.x1 * screen.widthMm - f.truth[0].x * screen.widthMm;
                sy += f.out.y1 * screen.heightMm - f.truth[0].y * screen.heightMm;
                ++n;
            }
            const bool last = !down || k + 1 == r.frames.size();
            // A cell is drawn once per hold, at the first frame after the lift or at the end of
            // the job. Frames inside a hold and frames with no touch just before them stop here.
            if (!last || k == 0 || !r.frames[k - 1].truth[0].down) continue;
            const double tx = r.frames[k - 1].truth[0].x * screen.widthMm;
            const double ty = r.frames[k - 1].truth[0].y * screen.heightMm;
            const double cx = m + (index(xs, tx) + 0.5) * cell;
            const double cy = m + (index(ys, ty) + 0.5) * cell;
            // The distance to the nearest of the four edges. It picks both the error limit and the
            // shading of the cell; exactly 3.5 mm counts as edge.
            const double edge = std::min({tx, screen.widthMm - tx, ty, screen.heightMm - ty});
            // A hold without a single report gets an arrow of no length, and since good needs n >
            // 0 its colour is red.
            const double ex = n ? sx / n : 0, ey = n ? sy / n : 0;
            // A mean error of 0.9 mm across and 0.6 mm down is about 1.08 mm long: red away from
            // the edges, green near one.
            const bool good = n > 0 && std::hypot(ex, ey) <= (edge > 3.5 ? 1.0 : 2.0);
            svg += "<rect x=\"" + num(cx - cell / 2) + "\" y=\"" + num(cy - cell / 2) +
                   "\" width=\"" + num(cell) + "\" height=\"" + num(cell) + "\" fill=\"" +
                   (edge > 3.5 ? "#fcfcfc" : "#f1f1f7") + "\" stroke=\"#ddd\"/>";
            // Each direction is limited to one cell, 46 px or 5.75 mm, so that a gross error does
            // not cross the whole grid. The tooltip gives the error unclamped.
            svg += "<line x1=\"" + num(cx) + "\" y1=\"" + num(cy) + "\" x2=\"" +
                   num(cx + std::clamp(ex * pxPerMm, -cell, cell)) + "\" y2=\"" +
                   num(cy + std::clamp(ey * pxPerMm, -cell, cell)) + "\" stroke=\"" +
                   (good ? "#2ca02c" : "#d62728") + "\" stroke-width=\"2\"><title>" + num(tx) +
                   ", " + num(ty) + " mm: error " + num(std::hypot(ex, ey)) +
                   " mm</title></line><circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) +
                   "\" r=\"2\" fill=\"#333\"/>";
            // A job may contain several holds, and each needs its own sums.
            sx = sy = n = 0;
        }
    }
    svg += "<text x=\"" + num(m) + "\" y=\"" + num(h + m + 16) +
           "\">mean error of each hold, 8 px per mm (x and y of the holds in mm; shaded: within "
           "3.5 mm of an edge)</text></svg>";
    return svg;
}

// Bars of the values behind a row, with what each is held to as a line.
std::string barChart(const QualityRow& row) {
    const double w = 720, h = 200, m = 40;
    // Starting from the limit keeps the dashed line inside the chart even when every value is
    // lower.
    double top = row.valuesLimit;
    for (double v : row.values)
        if (std::isfinite(v)) top = std::max(top, v);
    // Leaves a tenth of headroom: a limit of 2 and a largest value of 5 give a top of 5.5, so the
    // tallest bar is about 182 of 200 px. The fallback of 1.0 avoids dividing by zero when nothing
    // is above zero.
    top = top > 0 ? top * 1.1 : 1.0;
    // At least 1, so the bar width is defined for a row without values.
    const std::size_t n = std::max<std::size_t>(1, row.values.size());
    const double bw = w / n;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w + 2 * m) +
                      "\" height=\"" + num(h + 2 * m) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">";
    for (std::size_t i = 0; i < row.values.size(); ++i) {
        // NaN and infinity cannot be scaled, so they are drawn at full height; the tooltip still
        // prints the original value. labels is read with the same index and must be at least as
        // long as values.
        const double v = std::isfinite(row.values[i]) ? row.values[i] : top;
        const double bh = v / top * h;
        const bool good = row.valuesAtMost ? v <= row.valuesLimit : v >= row.valuesLimit;
        svg += "<rect x=\"" + num(m + i * bw + 1) + "\" y=\"" + num(m + h - bh) + "\" width=\"" +
               num(std::max(1.0, bw - 2)) + "\" height=\"" + num(bh) + "\" fill=\"" +
               (good ? "#2ca02c" : "#d62728") + "\"><title>" + htmlEscape(row.labels[i]) + ": " +
               num(row.values[i]) + "</title></rect>";
    }
    // SVG counts y downwards, so a height is subtracted from the base line at m + h.
    const double ly = m + h - row.valuesLimit / top * h;
    svg += "<line x1=\"" + num(m) + "\" x2=\"" + num(m + w) + "\" y1=\"" + num(ly) + "\" y2=\"" +
           num(ly) + "\" stroke=\"black\" stroke-dasharray=\"4 3\"/>";
    svg += "<line x1=\"" + num(m) + "\" x2=\"" + num(m + w) + "\" y1=\"" + num(m + h) + "\" y2=\"" +
           num(m + h) + "\" stroke=\"black\"/>";
    char scale[160];
    std::snprintf(scale, sizeof scale, "bars: %s (0 to %.3g); dashed: %s %.3g",
                  row.valuesUnit.c_str(), top, row.valuesAtMost ? "at most" : "at least",
                  row.valuesLimit);
    svg += "<text x=\"" + num(m) + "\" y=\"" + num(m - 10) + "\">" + htmlEscape(scale) + "</text>";
    // Only the first and last bars are labelled below the axis; the others carry their label in
    // the tooltip.
    const std::string first = row.labels.empty() ? "" : row.labels.front();
    const std::string last = row.labels.empty() ? "" : row.labels.back();
    svg += "<text x=\"" + num(m) + "\" y=\"" + num(m + h + 16) + "\">" + htmlEscape(first) +
           "</text><text x=\"" + num(m + w) + "\" y=\"" + num(m + h + 16) +
           "\" text-anchor=\"end\">" + htmlEscape(last) + "</text></svg>";
    return svg;
}

// The job of a row whose reports disagree most often with the truth about
// whether a finger is down: the one to look at.
int worstJob(const Jobs& all, const QualityRow& row) {
    int best = -1;
    // Starting below zero lets a job with no wrong frame be chosen too, so -1 comes back only when
    // none of the row's jobs is found. On a tie the earlier job stays.
    long most = -1;
    for (const std::string& name : row.jobs) {
        const int i = all.find(name);
        if (i < 0) continue;
        long wrong = 0;
        for (const auto& f : all.results[static_cast<std::size_t>(i)].frames) {
            bool down = false;
            for (const auto& t : f.truth) down = down || t.down;
            // Adds one for each frame where the two disagree. Any true finger and either reported
            // slot will do, so a wrong number of fingers alone is not counted.
            wrong += down != (f.out.state1 > 0 || f.out.state2 > 0);
        }
        if (wrong > most) {
            most = wrong;
            best = i;
        }
    }
    return best;
}

// Needs a valid index; the caller checks for -1 first.
std::string jobPlot(const Jobs& all, int i, const wren::sim::ScreenSize& screen) {
    const JobResult& r = all.results[static_cast<std::size_t>(i)];
    wren::sim::CaptureHeader header;
    header.rateHz = r.rateHz;
    // The number of fingers is taken from the first frame and stands for the whole job.
    header.truthFingers = r.frames.empty() ? 0 : static_cast<int>(r.frames[0].truth.size());
    header.source = all.jobs[static_cast<std::size_t>(i)].name + ": " +
                    all.jobs[static_cast<std::size_t>(i)].scenario.description;
    SvgPlot plot(header, screen.widthMm / screen.heightMm);
    // Long jobs are thinned to about 3000 frames: enough for a picture.
    const std::size_t stride = std::max<std::size_t>(1, r.frames.size() / 3000);
    for (std::size_t k = 0; k < r.frames.size(); k += stride)
        plot.add(r.frames[k].timestampUs, r.frames[k].truth, r.frames[k].out);
    std::ostringstream out;
    plot.write(out);
    return out.str();
}

std::string pictureFor(const QualityRow& row, const Jobs& all,
                       const wren::sim::ScreenSize& screen) {
    const std::string& id = row.id;
    // These rows share one picture, drawn anew in each of their sections so that every section is
    // complete in itself.
    if (id == "accuracy-centre" || id == "accuracy-edge" || id == "stationary-jitter")
        return gridMap(all, screen);
    if (id == "linearity-centre" || id == "linearity-edge" || id == "travel-jitter" ||
        id == "move-latency" || id == "move-latency-50") {
        std::vector<std::string> names = jobsOf(all.jobs, "drag");
        for (const std::string& n : jobsOf(all.jobs, "edge-line")) names.push_back(n);
        return screenMap(all, names, screen, 1.0,
                         "straight drags: the true path (grey) and the reports (blue)");
    }
    // Reached by ids not named above. Single values say more than one job's trace, so they come
    // first; with neither values nor a known job the section has no picture.
    if (!row.values.empty()) return barChart(row);
    const int worst = worstJob(all, row);
    return worst >= 0 ? jobPlot(all, worst, screen) : "";
}

// The class names pass and fail are the ones that the result cells of the table use.
const char* kStyle =
    "body{font-family:sans-serif;margin:2em;max-width:1100px;color:#222}"
    "table{border-collapse:collapse;margin:1em 0}"
    "td,th{border:1px solid #bbb;padding:4px 10px;text-align:left}"
    "th{background:#eee}.pass{color:#1a7f1a;font-weight:bold}.fail{color:#c00;font-weight:bold}"
    "section{margin:2em 0;border-top:1px solid #ccc}p.basis{color:#555}";

}  // namespace

bool writeQualityHtml(const std::string& path, const QualityReport& report,
                      const std::vector<BatteryJob>& jobs, const std::vector<JobResult>& results,
                      std::string* error) {
    const Jobs all{jobs, results};
    // A failed open is not tested here: the stream stays failed, later output is dropped, and the
    // check at the end catches it.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         << "<title>wren quality</title><style>" << kStyle << "</style></head><body>\n"
         << "<h1>wren quality</h1>\n<p id=\"conditions\">" << htmlEscape(report.conditionsLine())
         << "</p>\n<p id=\"summary\">" << report.passed() << " of " << report.rows.size()
         << " requirements pass</p>\n<table id=\"quality\">\n"
         << "<tr><th>requirement</th><th>limit</th><th>measured</th><th>result</th></tr>\n";
    // The link target and the section id further down are both built from r.id, so they must
    // change together.
    for (const QualityRow& r : report.rows)
        file << "<tr id=\"row-" << htmlEscape(r.id) << "\"><td><a href=\"#plot-" << htmlEscape(r.id)
             << "\">" << htmlEscape(r.requirement) << "</a></td><td>" << htmlEscape(r.limitText)
             << "</td><td>" << htmlEscape(r.measuredText) << "</td><td class=\""
             << (r.pass ? "pass\">pass" : "fail\">FAIL") << "</td></tr>\n";
    file << "</table>\n";
    for (const QualityRow& r : report.rows) {
        file << "<section id=\"plot-" << htmlEscape(r.id) << "\"><h2>" << htmlEscape(r.requirement)
             << "</h2>\n<p class=\"basis\">" << htmlEscape(r.measuredText) << " (limit "
             << htmlEscape(r.limitText) << "), from " << htmlEscape(r.basis) << "</p>\n"
             << pictureFor(r, all, report.conditions.screen) << "\n</section>\n";
    }
    file << "</body></html>\n";
    // Closing flushes what is left and can itself fail, so the state is read only afterwards; one
    // test then covers opening, writing and closing.
    file.close();
    if (!file) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace wren::tools
