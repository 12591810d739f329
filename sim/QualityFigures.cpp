// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "QualityFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace wren::sim {

namespace {

// Turns the recorded frames of battery jobs into rows that set a measured figure against its
// limit. qualityRows pairs jobs with results by index and wraps the pairs in JobViews, which scale
// screen fractions to millimetres and map stroke times to frame numbers. Each figure method picks
// its jobs by group name, walks the frames that matter, reduces them to one number and closes its
// row with finish. The methods share no running state, so their order in rows sets just the order
// of the table. NaN stands for no data, and finish fails a row that ends with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The band is judged by the finger's true position, not by the report, so an inaccurate report
// can't move itself into the row with the looser limit. A finger at exactly 3.5 mm belongs to the
// edge.
constexpr double kEdgeBandMm = 3.5;  // the edge band of the accuracy and linearity rows
constexpr double kSettleS = 0.15;    // reports of a hold before this are not judged
constexpr double kLiftTailS = 0.1;   // a report this soon after a lift is its release

// A position on the screen, x along its width and y along its height. The zero defaults matter
// where a point is declared before a call to nearest, which leaves it untouched when the frame has
// no report.
struct PointMm {
    double x = 0.0;
    double y = 0.0;
};

// Everything a figure needs about one job, in millimetres.
class JobView {
  public:
    // The view copies nothing: the job, the result and the screen must outlive it.
    JobView(const BatteryJob& job, const JobResult& result, const ScreenSize& screen)
        : job(job), result(result), screen(screen) {}

    int frames() const { return static_cast<int>(result.frames.size()); }
    double rate() const { return result.rateHz; }
    double timeS(int k) const { return k / result.rateHz; }
    // The first frame at or after tS. The small subtraction absorbs floating-point error: 0.07 s
    // at 100 Hz multiplies out to slightly more than 7, which a bare ceil would turn into frame 8.
    int frameAt(double tS) const { return static_cast<int>(std::ceil(tS * result.rateHz - 1e-9)); }
    // Neither index is checked. Callers take k from a stroke of that finger or ask down first,
    // which does check the finger.
    PointMm truth(int k, int finger) const {
        const FingerTruth& t = result.frames[k].truth[finger];
        return {t.x * screen.widthMm, t.y * screen.heightMm};
    }
    // A finger the frame has no truth entry for counts as up, so two-finger code can ask about
    // finger 1 in a job with one finger.
    bool down(int k, int finger) const {
        return finger < static_cast<int>(result.frames[k].truth.size()) &&
               result.frames[k].truth[finger].down;
    }
    bool anyDown(int k) const {
        for (const FingerTruth& t : result.frames[k].truth)
            if (t.down) return true;
        return false;
    }
    // Gives zero, one or two points, first slot before second. A slot counts when its state is
    // positive, and its coordinates are read in that case alone. The order says nothing about
    // which finger a report belongs to, so callers match by distance.
    std::vector<PointMm> reports(int k) const {
        const dspOutData& o = result.frames[k].out;
        std::vector<PointMm> out;
        if (o.state1 > 0) out.push_back({o.x1 * screen.widthMm, o.y1 * screen.heightMm});
        if (o.state2 > 0) out.push_back({o.x2 * screen.widthMm, o.y2 * screen.heightMm});
        return out;
    }
    // The report nearest to p in frame k; false when there is none.
    bool nearest(int k, PointMm p, PointMm* report) const {
        // Infinity doubles as the mark for no report: it stays in place when the loop has nothing
        // to compare, and the finite test at the end then returns false with *report unwritten.
        double best = std::numeric_limits<double>::infinity();
        for (const PointMm& r : reports(k)) {
            const double d = std::hypot(r.x - p.x, r.y - p.y);
            if (d < best) {
                best = d;
                *report = r;
            }
        }
        return std::isfinite(best);
    }
    // Distance to the closest of the four edges. It is negative for a point outside the screen,
    // which therefore falls in the edge band as well.
    double edgeDistanceMm(PointMm p) const {
        return std::min({p.x, screen.widthMm - p.x, p.y, screen.heightMm - p.y});
    }
    const Stroke& stroke(int finger, int i) const { return job.scenario.fingers[finger][i]; }
    int strokes(int finger) const {
        return finger < static_cast<int>(job.scenario.fingers.size())
                   ? static_cast<int>(job.scenario.fingers[finger].size())
                   : 0;
    }
    // First and one-past-last frame of stroke i of a finger.
    int strokeStart(int finger, int i) const { return frameAt(stroke(finger, i).downS); }
    // Cut to the recorded frames, so a stroke that outlasts the recording can't index past them.
    // strokeStart has no such cut; loops that run from it up to strokeEnd are simply empty when
    // the stroke begins too late.
    int strokeEnd(int finger, int i) const {
        return std::min(frames(), frameAt(stroke(finger, i).upS));
    }

    const BatteryJob& job;
    const JobResult& result;
    const ScreenSize& screen;
};

double distance(PointMm a, PointMm b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Takes its argument by value because it sorts. With 10 values the rank is ceil(9.5) = 10, the
// largest; with 30 it is ceil(28.5) = 29, so one value may lie above the result. The result is a
// value that occurred, with no interpolation.
double percentile95(std::vector<double> values) {
    if (values.empty()) return kNaN;
    std::sort(values.begin(), values.end());
    // nearest rank
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * values.size()));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// Empty input gives NaN rather than 0, which would meet an upper limit.
double mean(const std::vector<double>& values) {
    if (values.empty()) return kNaN;
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / values.size();
}

// Signed distances of points from their total-least-squares line.
std::vector<double> lineResiduals(const std::vector<PointMm>& points) {
    std::vector<double> out;
    // A single point defines no line. The empty result differs in length from the input here,
    // while otherwise residual i belongs to point i.
    if (points.size() < 2) return out;
    double mx = 0.0, my = 0.0;
    for (const PointMm& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= points.size();
    my /= points.size();
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const PointMm& p : points) {
        sxx += (p.x - mx) * (p.x - mx);
        syy += (p.y - my) * (p.y - my);
        sxy += (p.x - mx) * (p.y - my);
    }
    // Direction of the principal axis; residuals along its normal.
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    // The unit normal of the fitted line. A horizontal drag has angle 0 and normal (0, 1), so its
    // residuals are errors in y; a vertical one has angle pi/2 and normal (-1, 0), so they are
    // errors in x. Fitting y as a function of x would break down on the vertical drag.
    const double nx = -std::sin(angle);
    const double ny = std::cos(angle);
    for (const PointMm& p : points) out.push_back((p.x - mx) * nx + (p.y - my) * ny);
    return out;
}

// Starts from 0, so an empty list gives 0 and not NaN.
double maxAbs(const std::vector<double>& values) {
    double m = 0.0;
    for (double v : values) m = std::max(m, std::fabs(v));
    return m;
}

// NaN becomes a dash, while infinity goes through snprintf and stays visible in the table.
std::string format(double value, int decimals) {
    if (std::isnan(value)) return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// "frames" is "frame" for exactly one.
std::string unitFor(double value, const std::string& unit) {
    return unit == "frames" && value == 1.0 ? "frame" : unit;
}

// Fills in what is known before measuring. The limit is printed with the same kind of rounding as
// the figure, so decimals here should match the value later passed to finish; a limit of 1 frame
// at 0 decimals reads "<= 1 frame".
QualityRow row(const char* id, const char* requirement, double limit, bool atMost, const char* unit,
               int decimals) {
    QualityRow r;
    r.id = id;
    r.requirement = requirement;
    r.limit = limit;
    r.atMost = atMost;
    r.unit = unit;
    r.limitText =
        std::string(atMost ? "<= " : ">= ") + format(limit, decimals) + " " + unitFor(limit, unit);
    r.measuredText = "-";
    return r;
}

// Closes a row made by row, whose limit, direction and unit it reads, so those must be set first.
void finish(QualityRow& r, double measured, int decimals, std::string basis) {
    r.measured = measured;
    r.measuredText =
        std::isnan(measured) ? "-" : format(measured, decimals) + " " + unitFor(measured, r.unit);
    // The unrounded figure is compared: 1.004 against a limit of 1.0 prints as 1.00 but fails. NaN
    // is tested on its own so that a row without data fails in either direction. A figure equal to
    // the limit passes.
    r.pass = !std::isnan(measured) && (r.atMost ? measured <= r.limit : measured >= r.limit);
    r.basis = std::move(basis);
}

std::string count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what;
}

// The frames in motion of finger 0's first stroke: its truth changed since
// the frame before; skipS of motion at the start are left out.
std::vector<int> movingFrames(const JobView& v, double skipS) {
    std::vector<int> out;
    if (v.strokes(0) == 0) return out;
    // The skip is counted in moving frames, not from touch-down, so a finger that rests before it
    // sets off still has the start of its motion left out. 0.1 s is 10 moving frames at 100 Hz.
    const int skip = static_cast<int>(std::lround(skipS * v.rate()));
    int moving = 0;
    // Starts one frame into the stroke because motion is judged against the previous frame, which
    // must belong to the same stroke.
    for (int k = v.strokeStart(0, 0) + 1; k < v.strokeEnd(0, 0); ++k) {
        const PointMm a = v.truth(k - 1, 0);
        const PointMm b = v.truth(k, 0);
        // Exact equality is meant: a frame is at rest when both true coordinates repeat, and any
        // tolerance would drop slow motion.
        if (a.x == b.x && a.y == b.y) continue;
        if (moving++ >= skip) out.push_back(k);
    }
    return out;
}

// Hold i of finger 0 from frame `first` on: each report nearest the finger,
// its distance from the mean of those reports (mm). Empty when fewer than two.
std::vector<double> distancesFromHoldMean(const JobView& v, int i, int first) {
    std::vector<PointMm> reports;
    for (int k = first; k < v.strokeEnd(0, i); ++k) {
        PointMm p;
        // Frames without a report are passed over, so lost reports don't show up as jitter; the
        // loss rows count those.
        if (v.nearest(k, v.truth(k, 0), &p)) reports.push_back(p);
    }
    std::vector<double> out;
    // One report would be its own mean and give a distance of 0, a perfect score from no evidence.
    if (reports.size() < 2) return out;
    PointMm m;
    for (const PointMm& p : reports) {
        m.x += p.x / reports.size();
        m.y += p.y / reports.size();
    }
    for (const PointMm& p : reports) out.push_back(distance(p, m));
    return out;
}

class Figures {
  public:
    // Keeps references to the conditions, jobs and results, so these must stay alive and the two
    // vectors must not be resized while the object is in use.
    Figures(const QualityConditions& c, const std::vector<BatteryJob>& jobs,
            const std::vector<JobResult>& results)
        : conditions(c) {
        // Job i belongs to result i. If the lists differ in length, the surplus of the longer one
        // is ignored.
        for (std::size_t i = 0; i < jobs.size() && i < results.size(); ++i)
            views.emplace_back(jobs[i], results[i], conditions.screen);
    }

    // The order of these calls is the order of the returned rows. Some calls add more than one
    // row.
    std::vector<QualityRow> rows() {
        std::vector<QualityRow> out;
        accuracy(out);
        stationaryJitter(out);
        linearity(out);
        travelJitter(out);
        touchDownLatency(out);
        moveLatency(out);
        separation(out);
        ghosts(out);
        glitchLoss(out);
        ambientLoss(out);
        phantoms(out);
        longHold(out);
        deadSample(out);
        palm(out);
        burst(out);
        moveLatency50(out);
        noisyJitter(out);
        estimator(out);
        pairAccuracy(out);
        return out;
    }

  private:
    // Jobs that failed to run are left out here, so their frames are never read and their names
    // don't appear in the row. The pointers lead into views, which must not grow after
    // construction. Names are appended, so a caller can gather several groups in one list.
    std::vector<const JobView*> group(const char* name, std::vector<std::string>* names) const {
        std::vector<const JobView*> out;
        for (const JobView& v : views) {
            if (v.job.group == name && v.result.ok) {
                out.push_back(&v);
                if (names) names->push_back(v.job.name);
            }
        }
        return out;
    }

    // Converted per job because the rate differs between jobs: 0.15 s is 15 frames at 100 Hz and
    // 30 at 200 Hz.
    int settleFrames(const JobView& v) const {
        return static_cast<int>(std::lround(kSettleS * v.rate()));
    }

    // One pass over the grid holds feeds both rows; the true position decides which list a
    // report's error goes to.
    void accuracy(std::vector<QualityRow>& out) const {
        QualityRow centre =
            row("accuracy-centre", "accuracy more than 3.5 mm from the edges (95 % of reports)",
                1.0, true, "mm", 2);
        QualityRow edge =
            row("accuracy-edge", "accuracy within 3.5 mm of an edge (95 % of reports)", 2.0, true,
                "mm", 2);
        std::vector<double> inner, outer;
        for (const JobView* v : group("grid", &centre.jobs)) {
            for (int i = 0; i < v->strokes(0); ++i) {
                for (int k = v->strokeStart(0, i) + settleFrames(*v); k < v->strokeEnd(0, i); ++k) {
                    const PointMm t = v->truth(k, 0);
                    PointMm r;
                    // A frame without a report adds nothing to either list, so these rows measure
                    // how good the reports are and not how many are missing.
                    if (!v->nearest(k, t, &r)) continue;
                    (v->edgeDistanceMm(t) > kEdgeBandMm ? inner : outer).push_back(distance(r, t));
                }
            }
        }
        // Copied after the loop, because group fills the job names of the centre row alone.
        edge.jobs = centre.jobs;
        finish(centre, percentile95(inner), 2, count(inner.size(), "reports"));
        finish(edge, percentile95(outer), 2, count(outer.size(), "reports"));
        out.push_back(centre);
        out.push_back(edge);
    }

    // Takes the largest distance of a report from its hold's mean, then the worst hold. Measuring
    // from the mean of the reports and not from the true finger keeps a constant offset out of the
    // figure; accuracy covers that.
    void stationaryJitter(std::vector<QualityRow>& out) const {
        QualityRow r =
            row("stationary-jitter", "stationary jitter (largest, any hold)", 0.5, true, "mm", 2);
        double worst = kNaN;
        int holds = 0;
        for (const JobView* v : group("grid", &r.jobs)) {
            for (int i = 0; i < v->strokes(0); ++i) {
                const std::vector<double> distances =
                    distancesFromHoldMean(*v, i, v->strokeStart(0, i) + settleFrames(*v));
                if (distances.empty()) continue;
                double largest = 0.0;
                for (double d : distances) largest = std::max(largest, d);
                // The first hold replaces the NaN explicitly, since comparisons with NaN are false
                // and std::max(worst, largest) would keep it for good. The same pattern recurs in
                // the other figures.
                worst = std::isnan(worst) ? largest : std::max(worst, largest);
                ++holds;
            }
        }
        finish(r, worst, 2, count(static_cast<std::size_t>(holds), "holds"));
        out.push_back(r);
    }

    // Reports matched to finger 0 over the frames in motion.
    static std::vector<PointMm> dragReports(const JobView& v, const std::vector<int>& frames) {
        std::vector<PointMm> out;
        for (int k : frames) {
            PointMm p;
            if (v.nearest(k, v.truth(k, 0), &p)) out.push_back(p);
        }
        return out;
    }

    // Fits a line to each drag's reports and takes the largest distance from it, so a constant
    // offset or a lag along the drag doesn't count as bending. The straight line comes from the
    // reports themselves, not from the true path.
    void linearity(std::vector<QualityRow>& out) const {
        QualityRow centre =
            row("linearity-centre", "linearity of straight drags more than 3.5 mm from the edges",
                1.0, true, "mm", 2);
        QualityRow edge =
            row("linearity-edge", "linearity of straight drags within 3.5 mm of an edge", 2.0, true,
                "mm", 2);
        double inner = kNaN, outer = kNaN;
        int innerDrags = 0, outerDrags = 0;
        // The second group call appends to the same name list, which is why the edge row copies it
        // only after both.
        std::vector<const JobView*> all = group("drag", &centre.jobs);
        for (const JobView* v : group("edge-line", &centre.jobs)) all.push_back(v);
        edge.jobs = centre.jobs;
        for (const JobView* v : all) {
            const std::vector<int> frames = movingFrames(*v, 0.1);
            if (frames.empty()) continue;
            const double worst = maxAbs(lineResiduals(dragReports(*v, frames)));
            // A whole drag goes to one row, chosen by where the finger truly is at the middle
            // moving frame. A drag that crosses the screen thus counts as centre even though its
            // ends may lie within the band.
            const bool nearEdge =
                v->edgeDistanceMm(v->truth(frames[frames.size() / 2], 0)) <= kEdgeBandMm;
            // A reference, so that the update below writes to the figure of the chosen row.
            double& figure = nearEdge ? outer : inner;
            figure = std::isnan(figure) ? worst : std::max(figure, worst);
            ++(nearEdge ? outerDrags : innerDrags);
        }
        finish(centre, inner, 2, count(static_cast<std::size_t>(innerDrags), "drags"));
        finish(edge, outer, 2, count(static_cast<std::size_t>(outerDrags), "drags"));
        out.push_back(centre);
        out.push_back(edge);
    }

    // Cuts each drag into stretches of 10 mm of true travel, fits a line to the reports in each
    // and takes the spread between the extreme residuals on either side. The short windows keep a
    // slow bend, which linearity judges, from dominating the figure.
    void travelJitter(std::vector<QualityRow>& out) const {
        QualityRow r = row("travel-jitter", "jitter over travel (peak to peak per 10 mm of a drag)",
                           1.0, true, "mm", 2);
        double worst = kNaN;
        int windows = 0;
        for (const JobView* v : group("drag", &r.jobs)) {
            const std::vector<int> frames = movingFrames(*v, 0.1);
            std::vector<PointMm> window;
            PointMm start;
            for (std::size_t j = 0; j < frames.size(); ++j) {
                const PointMm t = v->truth(frames[j], 0);
                // The window starts at the true position of the frame that may give its first
                // report. While no report has come, the start moves along with the finger.
                if (window.empty()) start = t;
                PointMm p;
                if (v->nearest(frames[j], t, &p)) window.push_back(p);
                // Goes on collecting until the finger has travelled 10 mm. The last frame falls
                // through so that the leftover window is dealt with too. At 50 mm/s and 100 Hz the
                // finger moves 0.5 mm a frame, so a window spans about 20 steps.
                if (distance(t, start) < 10.0 && j + 1 < frames.size()) continue;
                // A leftover shorter than 10 mm is dropped, as it would understate the spread. Two
                // reports lie exactly on their own line, so at least three are needed for a
                // residual to mean anything.
                if (distance(t, start) >= 10.0 && window.size() >= 3) {
                    const std::vector<double> res = lineResiduals(window);
                    const auto [lo, hi] = std::minmax_element(res.begin(), res.end());
                    worst = std::isnan(worst) ? *hi - *lo : std::max(worst, *hi - *lo);
                    ++windows;
                }
                window.clear();
            }
        }
        finish(r, worst, 2, count(static_cast<std::size_t>(windows), "windows of 10 mm"));
        out.push_back(r);
    }

    // Makes a separate row for each tap job, named after its rate, since the frame period is a
    // large part of the latency. These rows also carry one labelled value per tap.
    void touchDownLatency(std::vector<QualityRow>& out) const {
        for (const JobView* v : group("taps", nullptr)) {
            const std::string id = "touch-down-latency-" + format(v->rate(), 0) + "hz";
            const std::string text = "touch-down latency at " + format(v->rate(), 0) +
                                     " Hz (largest, frame wait included)";
            QualityRow r = row("", "", 35.0, true, "ms", 1);
            r.id = id;
            r.requirement = text;
            r.jobs = {v->job.name};
            r.valuesLimit = r.limit;
            r.valuesUnit = "ms";
            double worst = kNaN;
            int taps = 0;
            for (int i = 0; i < v->strokes(0); ++i) {
                // A tap that gets no report keeps infinity, which fails the row, whereas NaN would
                // be replaced by the next tap's latency.
                double latency = std::numeric_limits<double>::infinity();
                // The search runs on past the lift, so a report that comes after a short tap has
                // ended still counts. Example at 100 Hz: a touch at 0.204 s is first seen in frame
                // 21, and a report in that frame gives (22 / 100 - 0.204) * 1000 = 16 ms.
                for (int k = v->strokeStart(0, i); k < v->frames(); ++k) {
                    if (v->reports(k).empty()) continue;
                    // The report of frame k reaches the host when its scan ends.
                    latency = ((k + 1) / v->rate() - v->stroke(0, i).downS) * 1000.0;
                    break;
                }
                worst = std::isnan(worst) ? latency : std::max(worst, latency);
                ++taps;
                r.labels.push_back("tap " + std::to_string(taps));
                r.values.push_back(latency);
            }
            finish(r, worst, 1, count(static_cast<std::size_t>(taps), "taps"));
            out.push_back(r);
        }
    }

    // Per report of a drag in motion (after its first 0.2 s): how far it
    // trails the finger along the drag, as time, plus one frame period (ms).
    static std::vector<double> dragLatencies(const JobView& v) {
        std::vector<double> latencies;
        const std::vector<int> frames = movingFrames(v, 0.2);
        // The direction of travel is taken from the first and last moving frames, so there must be
        // two of them.
        if (frames.size() < 2) return latencies;
        const PointMm a = v.truth(frames.front(), 0);
        const PointMm b = v.truth(frames.back(), 0);
        const double length = distance(a, b);
        // Unit vector along the drag. It presumes a straight path whose ends differ.
        const PointMm u{(b.x - a.x) / length, (b.y - a.y) / length};
        for (int k : frames) {
            const PointMm t = v.truth(k, 0);
            PointMm p;
            if (!v.nearest(k, t, &p)) continue;
            // Projecting on the direction of travel keeps sideways error out of the latency. The
            // sign is kept: a report ahead of the finger gives a negative lag and lowers the mean.
            const double lagMm = (t.x - p.x) * u.x + (t.y - p.y) * u.y;
            // Millimetres become time through the job's nominal speed, which must not be 0; the
            // callers select jobs at 50 or 100 mm/s. Example: a lag of 1.5 mm at 100 mm/s is 15
            // ms, and one period at 100 Hz adds 10 ms, giving 25 ms.
            latencies.push_back((lagMm / v.job.parameter + 1.0 / v.rate()) * 1000.0);
        }
        return latencies;
    }

    // Pools the reports of the matching drags into one mean, so a drag with more reports weighs
    // more. moveLatency50 instead averages each drag by itself and keeps the slowest.
    void moveLatency(std::vector<QualityRow>& out) const {
        QualityRow r = row("move-latency", "move latency at 100 mm/s (mean, frame wait included)",
                           25.0, true, "ms", 1);
        std::vector<double> latencies;
        for (const JobView* v : group("drag", nullptr)) {
            if (v->job.parameter != 100.0) continue;
            r.jobs.push_back(v->job.name);
            for (double latency : dragLatencies(*v)) latencies.push_back(latency);
        }
        finish(r, mean(latencies), 1, count(latencies.size(), "reports"));
        out.push_back(r);
    }

    void moveLatency50(std::vector<QualityRow>& out) const {
        QualityRow r = row("move-latency-50",
                           "move latency at 50 mm/s (mean, slowest drag, frame wait included)",
                           35.0, true, "ms", 1);
        double worst = kNaN;
        std::size_t reports = 0;
        for (const JobView* v : group("drag", nullptr)) {
            if (v->job.parameter != 50.0) continue;
            r.jobs.push_back(v->job.name);
            const std::vector<double> latencies = dragLatencies(*v);
            if (latencies.empty()) continue;
            reports += latencies.size();
            // Taking the worst drag's mean keeps one slow direction from being hidden by faster
            // ones.
            worst = std::isnan(worst) ? mean(latencies) : std::max(worst, mean(latencies));
        }
        finish(r, worst, 1, count(reports, "reports"));
        out.push_back(r);
    }

    // Both rows come from the same distances: the 95 % rank shows the usual jitter, the maximum a
    // single outlier that the rank would hide.
    void noisyJitter(std::vector<QualityRow>& out) const {
        QualityRow jitter =
            row("jitter-4counts", "stationary jitter at 4 counts of noise (95 % of reports)", 0.5,
                true, "mm", 2);
        QualityRow deviation =
            row("deviation-4counts", "largest deviation at 4 counts of noise (any report)", 1.0,
                true, "mm", 2);
        std::vector<double> distances;
        int holds = 0;
        for (const JobView* v : group("grid-4counts", &jitter.jobs)) {
            for (int i = 0; i < v->strokes(0); ++i) {
                const int first = v->strokeStart(0, i) + settleFrames(*v);
                // Checked before the true position is read below, because a hold shorter than the
                // settling time, or cut off by the end of the recording, has no frame at first.
                if (first >= v->strokeEnd(0, i)) continue;
                // Holds in the edge band are left out as a whole, judged by the finger's position
                // in the first settled frame.
                if (v->edgeDistanceMm(v->truth(first, 0)) <= kEdgeBandMm) continue;
                const std::vector<double> hold = distancesFromHoldMean(*v, i, first);
                if (hold.empty()) continue;
                distances.insert(distances.end(), hold.begin(), hold.end());
                ++holds;
            }
        }
        deviation.jobs = jitter.jobs;
        const std::string basis = count(static_cast<std::size_t>(holds), "holds") + ", " +
                                  count(distances.size(), "reports");
        finish(jitter, percentile95(distances), 2, basis);
        // maxAbs gives 0 for an empty list, which would meet the limit, so the case without data
        // is turned into NaN here.
        finish(deviation, distances.empty() ? kNaN : maxAbs(distances), 2, basis);
        out.push_back(jitter);
        out.push_back(deviation);
    }

    // The Cramer-Rao bound (samples, one standard deviation) of a Gaussian
    // pulse's centre on a line at mu (samples), for the job's sensor: height
    // and width of its fingers, its noise plus the rounding to whole counts.
    static double centreBound(const SimulatorOptions& sensor, double mu) {
        // Converts a full width at half maximum into a standard deviation, the divisor being 2 *
        // sqrt(2 * ln 2). A width of 3 samples gives a sigma of about 1.27.
        const double sigma = sensor.fingerWidth / 2.3548200450309493;
        // Rounding to whole counts adds the variance of a uniform error one count wide, 1/12. With
        // 1 count of noise the total is about 1.083.
        const double noiseVariance = sensor.noiseCounts * sensor.noiseCounts + 1.0 / 12.0;
        double information = 0.0;
        // Beyond 12 sigma the weight exp(-u * u) is under exp(-144), so the cut changes nothing
        // measurable. The extra sample makes up for truncating mu to an integer.
        const int reach = static_cast<int>(std::ceil(12.0 * sigma)) + 1;
        for (int i = static_cast<int>(mu) - reach; i <= static_cast<int>(mu) + reach; ++i) {
            const double u = (i - mu) / sigma;
            // The squared slope of a pulse of height 1 with respect to its centre. Samples on the
            // flanks carry the information; one exactly at the centre has u = 0 and adds nothing.
            information += u * u / (sigma * sigma) * std::exp(-u * u);
        }
        // Scales to the real height and noise. With 40 counts, a width of 3 samples and 1 count of
        // noise the information is about 1027, so the bound is about 0.031 samples.
        information *= sensor.fingerCounts * sensor.fingerCounts / noiseVariance;
        return information > 0.0 ? 1.0 / std::sqrt(information) : kNaN;
    }

    // Works on the line peaks recorded in the frames, in samples, and not on the reports, so it
    // judges the position found on each line by itself. The worse of the two lines decides in all
    // three rows.
    void estimator(std::vector<QualityRow>& out) const {
        QualityRow ratios[2] = {
            row("estimator-jitter-1count",
                "per-frame jitter against the Cramer-Rao bound at 1 count (worse line)", 1.15, true,
                "x bound", 2),
            row("estimator-jitter-2counts",
                "per-frame jitter against the Cramer-Rao bound at 2 counts (worse line)", 1.15,
                true, "x bound", 2)};
        QualityRow tail =
            row("estimator-tail",
                "per-frame positions within 4 sigma of their hold's mean (worse line)", 99.9, false,
                "%", 2);
        double smallestShare = kNaN;
        std::size_t frames = 0;
        for (const JobView* v : group("estimator", &tail.jobs)) {
            const double noise = v->job.options.noiseCounts;
            // A job with another noise level has no ratio row but still counts towards the tail
            // row.
            QualityRow* ratio = noise == 1.0 ? &ratios[0] : noise == 2.0 ? &ratios[1] : nullptr;
            if (ratio != nullptr) ratio->jobs.push_back(v->job.name);
            double worstRatio = kNaN;
            for (int line = 0; line < 2; ++line) {
                double squaredRatios = 0.0;
                int holds = 0;
                std::size_t within = 0, all = 0;
                for (int i = 0; i < v->strokes(0); ++i) {
                    std::vector<double> p;
                    for (int k = v->strokeStart(0, i) + settleFrames(*v); k < v->strokeEnd(0, i);
                         ++k) {
                        const float peak = v->result.frames[k].linePeak[line];
                        // Peaks are negative when the line had no touch in that frame; such a
                        // value would wreck the mean and the variance.
                        if (peak >= 0.0f) p.push_back(peak);
                    }
                    // The variance of a handful of positions is too uncertain to compare with a
                    // bound, so a hold with fewer than 10 is skipped.
                    if (p.size() < 10) continue;
                    const double m = mean(p);
                    double variance = 0.0;
                    // Dividing by one less than the count makes the variance unbiased, as the mean
                    // comes from the same values.
                    for (double q : p) variance += (q - m) * (q - m) / (p.size() - 1);
                    const double sd = std::sqrt(variance);
                    for (double q : p) within += std::fabs(q - m) <= 4.0 * sd;
                    all += p.size();
                    const double bound = centreBound(v->job.options, m);
                    // The bound is worked out at the hold's own mean, since it depends on how the
                    // pulse lies between samples. Variances are compared here, and the root is
                    // taken once the holds are averaged.
                    squaredRatios += variance / (bound * bound);
                    ++holds;
                }
                if (holds == 0) continue;
                frames += all;
                // Root mean square over the holds: ratios of 1.0 and 1.2 give sqrt((1 + 1.44) /
                // 2), about 1.10.
                const double ratioOfLine = std::sqrt(squaredRatios / holds);
                worstRatio =
                    std::isnan(worstRatio) ? ratioOfLine : std::max(worstRatio, ratioOfLine);
                // The share covers the line's holds together, each position judged by the mean and
                // deviation of its own hold. Two positions outside in 1000 give 99.8 and fail the
                // 99.9 limit.
                const double share = 100.0 * within / all;
                smallestShare = std::isnan(smallestShare) ? share : std::min(smallestShare, share);
            }
            if (ratio != nullptr) finish(*ratio, worstRatio, 2, "10 holds on each line");
        }
        finish(tail, smallestShare, 2, count(frames, "line positions"));
        out.push_back(ratios[0]);
        out.push_back(ratios[1]);
        out.push_back(tail);
    }

    // Frames k of a two-finger hold with two reports, each within half the
    // fingers' distance of its own finger.
    static bool resolved(const JobView& v, int k, double apartMm) {
        const std::vector<PointMm> reports = v.reports(k);
        if (reports.size() < 2) return false;
        const PointMm f0 = v.truth(k, 0);
        const PointMm f1 = v.truth(k, 1);
        // The order of the reports needn't follow that of the fingers, so both pairings are tried,
        // each rated by its worse match.
        const double straight = std::max(distance(reports[0], f0), distance(reports[1], f1));
        const double crossed = std::max(distance(reports[0], f1), distance(reports[1], f0));
        // Under half the distance, a report is nearer to its own finger than to the other one. For
        // fingers 20 mm apart both reports must lie within 10 mm, so two reports on the same
        // finger don't pass.
        return std::min(straight, crossed) < apartMm / 2.0;
    }

    // Stroke i of finger 1 is the hold at steps[i], and the steps are taken from the widest down.
    // The figure is the narrowest step reached before the first unresolved one, less the finger
    // diameter, for the worst job.
    void separation(std::vector<QualityRow>& out) const {
        QualityRow r =
            row("separation", "finger separation, edge to edge, for two fingers resolved", 8.0,
                true, "mm", 1);
        double worst = kNaN;
        r.valuesLimit = 0.95;
        r.valuesAtMost = false;
        r.valuesUnit = "share of frames resolved";
        const std::vector<double>& steps = battery::separationsMm();
        for (const JobView* v : group("separation", &r.jobs)) {
            double smallest = kNaN;  // of the unbroken run of resolved steps from the widest
            bool broken = false;
            for (int i = 0; i < v->strokes(1) && i < static_cast<int>(steps.size()); ++i) {
                // The first 0.2 s after finger 1 comes down are not judged.
                const int from = v->frameAt(v->stroke(1, i).downS + 0.2);
                const int to = v->strokeEnd(1, i);
                int good = 0;
                for (int k = from; k < to; ++k) good += resolved(*v, k, steps[i]);
                r.labels.push_back(v->job.name + " " + format(steps[i], 0) + " mm");
                r.values.push_back(to > from ? static_cast<double>(good) / (to - from) : 0.0);
                // A step needs 95 % of its frames resolved, or 95 of 100, and one without frames
                // counts as unresolved. Once broken, the run stays broken: a narrower step that
                // happens to pass can't improve the figure. The loop goes on because the row still
                // lists a share for each step.
                if (to <= from || good < 0.95 * (to - from)) broken = true;
                if (!broken) smallest = steps[i];
            }
            // When even the widest step fails there is no resolved distance, so the gap is set 1
            // mm above the widest one and the job still enters the comparison as a number.
            const double gap = std::isnan(smallest) ? steps.front() - kFingerDiameterMm + 1.0
                                                    : smallest - kFingerDiameterMm;
            worst = std::isnan(worst) ? gap : std::max(worst, gap);
        }
        finish(r, worst, 1, "3 orientations, " + count(steps.size(), "separations"));
        out.push_back(r);
    }

    // Each finger's distance from its report in frame k of a two-finger hold,
    // reports matched one to one the way that fits best; a finger left
    // without a report of its own counts as far off as the other finger.
    static void pairErrors(const JobView& v, int k, double apartMm, std::vector<double>& out) {
        const std::vector<PointMm> reports = v.reports(k);
        const PointMm f0 = v.truth(k, 0);
        const PointMm f1 = v.truth(k, 1);
        if (reports.empty()) {
            // Two errors are added even without a report, so a lost finger worsens the percentile
            // and doesn't drop out of it.
            out.insert(out.end(), {apartMm, apartMm});
            return;
        }
        if (reports.size() == 1) {
            const double d0 = distance(reports[0], f0);
            const double d1 = distance(reports[0], f1);
            // The one report is credited to the nearer finger and the other is charged the full
            // distance. With fingers 20 mm apart and a report 0.5 mm from one of them, the errors
            // are 0.5 and 20.
            out.insert(out.end(), {std::min(d0, d1), apartMm});
            return;
        }
        const double s0 = distance(reports[0], f0);
        const double s1 = distance(reports[1], f1);
        const double c0 = distance(reports[0], f1);
        const double c1 = distance(reports[1], f0);
        // Chooses the pairing whose worse error is smaller, the same measure as in resolved; a tie
        // keeps the order of the reports.
        if (std::max(s0, s1) <= std::max(c0, c1)) {
            out.insert(out.end(), {s0, s1});
        } else {
            out.insert(out.end(), {c0, c1});
        }
    }

    // Judges the same holds as separation, but by how far the reports are off. Each job gets one
    // percentile over its steps and the worst job decides, while the row's values show each step
    // by itself.
    void pairAccuracy(std::vector<QualityRow>& out) const {
        constexpr double kFromMm = 20.0;  // centre to centre
        QualityRow r = row("pair-accuracy",
                           "accuracy of each of two fingers 20 mm or more apart (95 % of reports)",
                           1.0, true, "mm", 2);
        r.valuesLimit = r.limit;
        r.valuesUnit = "mm";
        const std::vector<double>& steps = battery::separationsMm();
        double worst = kNaN;
        std::size_t counted = 0;
        for (const JobView* v : group("separation", &r.jobs)) {
            std::vector<double> errors;
            for (int i = 0; i < v->strokes(1) && i < static_cast<int>(steps.size()); ++i) {
                if (steps[i] < kFromMm) continue;
                std::vector<double> step;
                const int from = v->frameAt(v->stroke(1, i).downS + 0.2);
                // pairErrors adds two errors per frame, so the counts in the basis text are errors
                // per finger, not frames.
                for (int k = from; k < v->strokeEnd(1, i); ++k) pairErrors(*v, k, steps[i], step);
                if (step.empty()) continue;
                r.labels.push_back(v->job.name + " " + format(steps[i], 0) + " mm");
                r.values.push_back(percentile95(step));
                errors.insert(errors.end(), step.begin(), step.end());
            }
            if (errors.empty()) continue;
            counted += errors.size();
            const double p95 = percentile95(errors);
            worst = std::isnan(worst) ? p95 : std::max(worst, p95);
        }
        finish(r, worst, 2, "3 orientations, " + count(counted, "reports"));
        out.push_back(r);
    }

    // Looks at frames where both fingers are down, as a ghost is one finger's x combined with the
    // other's y. A frame counts once however many of its reports are ghosts.
    void ghosts(std::vector<QualityRow>& out) const {
        QualityRow r = row("ghosts", "ghost contacts (frames with a report at a ghost position)",
                           0.0, true, "frames", 0);
        int ghostFrames = 0;
        int twoFingerFrames = 0;
        for (const JobView* v : group("two-finger", &r.jobs)) {
            for (int k = 0; k < v->frames(); ++k) {
                if (!v->down(k, 0) || !v->down(k, 1)) continue;
                ++twoFingerFrames;
                const PointMm f0 = v->truth(k, 0);
                const PointMm f1 = v->truth(k, 1);
                // Line A's coordinate of one finger with line B's of the
                // other (the identity layout: x of one, y of the other).
                const PointMm g0{f0.x, f1.y};
                const PointMm g1{f1.x, f0.y};
                bool ghost = false;
                for (const PointMm& p : v->reports(k)) {
                    const double toFinger = std::min(distance(p, f0), distance(p, f1));
                    const double toGhost = std::min(distance(p, g0), distance(p, g1));
                    // The 5 mm condition matters when the fingers nearly share a row or column,
                    // where the ghost positions lie almost on the fingers. Example: fingers at
                    // (50, 40) and (100, 80) have a ghost at (50, 80); a report at (51, 79) is 1.4
                    // mm from it and 39 mm from the nearer finger, so it counts.
                    ghost = ghost || (toGhost < toFinger && toFinger > 5.0);
                }
                ghostFrames += ghost;
            }
        }
        finish(r, ghostFrames, 0,
               count(static_cast<std::size_t>(twoFingerFrames), "two-finger frames"));
        out.push_back(r);
    }

    // Frames from tS to the end of finger 0's stroke in force then with no report.
    static int lostFrames(const JobView& v, double tS) {
        int lost = 0;
        for (int i = 0; i < v.strokes(0); ++i) {
            // Picks the stroke that holds tS, its start included and its end not. If no finger is
            // down at that time, the result is 0.
            if (v.stroke(0, i).upS <= tS || v.stroke(0, i).downS > tS) continue;
            // Counts the empty frames up to the lift whether or not they follow one another, so a
            // finger that is lost, found and lost again adds up both gaps.
            for (int k = v.frameAt(tS); k < v.strokeEnd(0, i); ++k) lost += v.reports(k).empty();
        }
        return lost;
    }

    void glitchLoss(std::vector<QualityRow>& out) const {
        QualityRow r = row("glitch-loss", "held finger lost after one corrupted byte (worst)", 1.0,
                           true, "frames", 0);
        double worst = kNaN;
        for (const JobView* v : group("glitch", &r.jobs)) {
            if (v->job.scenario.events.glitches.empty()) continue;
            // The first glitch of the scenario sets the time from which loss is counted.
            const double lost = lostFrames(*v, v->job.scenario.events.glitches[0].tS);
            worst = std::isnan(worst) ? lost : std::max(worst, lost);
        }
        finish(r, worst, 0, count(r.jobs.size(), "glitches"));
        out.push_back(r);
    }

    void ambientLoss(std::vector<QualityRow>& out) const {
        QualityRow r = row("ambient-loss", "held finger lost after an ambient step (worst)", 0.5,
                           true, "s", 2);
        double worst = kNaN;
        for (const JobView* v : group("ambient", &r.jobs)) {
            if (v->job.scenario.events.steps.empty()) continue;
            // Dividing by the job's rate gives seconds, so the limit means the same at any rate:
            // 50 lost frames at 100 Hz are 0.5 s.
            const double lost = lostFrames(*v, v->job.scenario.events.steps[0].tS) / v->rate();
            worst = std::isnan(worst) ? lost : std::max(worst, lost);
        }
        finish(r, worst, 2, count(r.jobs.size(), "steps"));
        out.push_back(r);
    }

    // Counts reports in frames where no finger is truly down, over groups that differ in what
    // disturbs the sensor. The first frames after a lift are excused, since a release may still be
    // reported there.
    void phantoms(std::vector<QualityRow>& out) const {
        QualityRow r = row("phantoms", "phantom frames after a lift (reports with no finger down)",
                           0.0, true, "frames", 0);
        int phantom = 0;
        int lifts = 0;
        for (const char* name :
             {"glitch", "ambient", "long-hold", "burst", "taps", "grid", "dead", "idle-events"}) {
            for (const JobView* v : group(name, &r.jobs)) {
                // First frame of the current stretch without a finger, or -1 while one is down. It
                // is reset at each touch, so every lift gets its own grace period.
                int lastUp = -1;
                const int tail = static_cast<int>(std::lround(kLiftTailS * v->rate()));
                for (int k = 0; k < v->frames(); ++k) {
                    if (v->anyDown(k)) {
                        lastUp = -1;
                        continue;
                    }
                    if (lastUp < 0) {
                        lastUp = k;
                        // A recording that begins without a finger opens such a stretch at frame
                        // 0, which is no lift.
                        if (k > 0) ++lifts;
                    }
                    // At 100 Hz the tail is 10 frames: if frame 200 is the first without a finger,
                    // reports count from frame 210 on.
                    if (k > 0 && k - lastUp >= tail && !v->reports(k).empty()) ++phantom;
                }
            }
        }
        finish(r, phantom, 0, count(static_cast<std::size_t>(lifts), "lifts"));
        out.push_back(r);
    }

    // Measures how long the hold is reported without a break; the first empty frame ends the
    // count, even if the finger is reported again later.
    void longHold(std::vector<QualityRow>& out) const {
        QualityRow r = row("long-hold", "a 10-minute hold still reported (time reported)", 600.0,
                           false, "s", 1);
        double reported = kNaN;
        for (const JobView* v : group("long-hold", &r.jobs)) {
            if (v->strokes(0) == 0) continue;
            const int start = v->strokeStart(0, 0);
            // Starts after the settling time, so a late first report doesn't end the count at
            // once. The time is still taken from the touch itself: a loss 1000 frames after it at
            // 100 Hz gives 10 s.
            int k = start + settleFrames(*v);
            while (k < v->strokeEnd(0, 0) && !v->reports(k).empty()) ++k;
            reported = (k - start) / v->rate();
        }
        finish(r, reported, 1, "1 hold");
        out.push_back(r);
    }

    // Same measure as accuracy, but without a split by edge distance: the settled reports of the
    // group go into one percentile.
    void deadSample(std::vector<QualityRow>& out) const {
        QualityRow r = row("dead-sample", "accuracy on and beside a dead sample (95 % of reports)",
                           2.0, true, "mm", 2);
        std::vector<double> errors;
        for (const JobView* v : group("dead", &r.jobs)) {
            for (int i = 0; i < v->strokes(0); ++i) {
                for (int k = v->strokeStart(0, i) + settleFrames(*v); k < v->strokeEnd(0, i); ++k) {
                    PointMm p;
                    if (v->nearest(k, v->truth(k, 0), &p))
                        errors.push_back(distance(p, v->truth(k, 0)));
                }
            }
        }
        finish(r, percentile95(errors), 2, count(errors.size(), "reports"));
        out.push_back(r);
    }

    // In this group finger 1 of the truth is the palm and finger 0 the ordinary finger, which may
    // be up. Only frames with the palm down are judged.
    void palm(std::vector<QualityRow>& out) const {
        QualityRow r = row("palm", "palm reported as a touch", 0.0, true, "frames", 0);
        int wrong = 0;
        int palmFrames = 0;
        for (const JobView* v : group("palm", &r.jobs)) {
            for (int k = 0; k < v->frames(); ++k) {
                if (!v->down(k, 1)) continue;
                ++palmFrames;
                const PointMm palmAt = v->truth(k, 1);
                for (const PointMm& p : v->reports(k)) {
                    // With the finger down, a report belongs to the palm when it is strictly
                    // nearer to it; a tie goes to the finger. With the finger up, a report of any
                    // position is charged to the palm.
                    const bool nearerPalm =
                        !v->down(k, 0) || distance(p, palmAt) < distance(p, v->truth(k, 0));
                    if (nearerPalm) {
                        ++wrong;
                        // The figure is in frames, so a second report on the palm must not count
                        // again.
                        break;
                    }
                }
            }
        }
        finish(r, wrong, 0, count(static_cast<std::size_t>(palmFrames), "palm frames"));
        out.push_back(r);
    }

    // Judges each frame during a burst by itself. Unlike the accuracy rows, a missing report is an
    // error here.
    void burst(std::vector<QualityRow>& out) const {
        QualityRow r =
            row("burst", "wrong frames in a 0.1 s interference burst (lost, moved or false)", 0.0,
                true, "frames", 0);
        int wrong = 0;
        int burstFrames = 0;
        for (const JobView* v : group("burst", &r.jobs)) {
            for (const InterferenceBurst& b : v->job.scenario.events.bursts) {
                for (int k = v->frameAt(b.startS);
                     k < v->frameAt(b.startS + b.durationS) && k < v->frames(); ++k) {
                    ++burstFrames;
                    const std::vector<PointMm> reports = v->reports(k);
                    if (!v->down(k, 0)) {
                        // With no finger down, one false report or two make one wrong frame.
                        wrong += !reports.empty();
                        continue;
                    }
                    PointMm p;
                    // The order of the tests matters: p is filled only if nearest succeeds, and
                    // the distance is read after that. A frame is wrong once, whether its report
                    // is missing, more than 10 mm off or joined by a second one.
                    wrong += !v->nearest(k, v->truth(k, 0), &p) ||
                             distance(p, v->truth(k, 0)) > 10.0 || reports.size() > 1;
                }
            }
        }
        finish(r, wrong, 0, count(static_cast<std::size_t>(burstFrames), "burst frames"));
        out.push_back(r);
    }

    const QualityConditions& conditions;
    // Filled by the constructor alone. group hands out pointers to these elements, which adding
    // another view could invalidate.
    std::vector<JobView> views;
};

}  // namespace

// The temporary Figures refers to the arguments just until rows returns, and the rows hold their
// own strings and numbers, so the caller may drop the jobs and results afterwards.
std::vector<QualityRow> qualityRows(const QualityConditions& conditions,
                                    const std::vector<BatteryJob>& jobs,
                                    const std::vector<JobResult>& results) {
    return Figures(conditions, jobs, results).rows();
}

}  // namespace wren::sim
