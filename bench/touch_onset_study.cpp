// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// Whether a touch can be reported from a weak first frame: the figures behind
// docs/quality.md, "What the touch-down rows allow".
//
// Beside the library (the quality profile unless --profile says otherwise; driven through the
// simulator as the battery drives it) runs a coincidence detector that reads each frame through the
// signal tap: per line, the rise minus its mean over untouched frames (per sample), a matched
// filter of the finger's width over every half-sample position (the generalized likelihood ratio
// test of a pulse of known shape, unknown height and unknown place in white Gaussian noise: Kay,
// Fundamentals of Statistical Signal Processing, vol. 2, Detection Theory, 1998, ch. 7), normalised
// by the larger of the line's deviation learnt over untouched frames and the frame's own away from
// the pulse; a touch when both lines' maxima stand above k. Its false alarms are measured on
// untouched lines (the taps-100hz job's sensor with no finger), k is set where the product of the
// two lines' rates is 1e-7 per frame (the lines' maxima are independent: their joint rate is the
// product within counting error), and its power on the first frames of the battery's 60 Hz taps.
// The finger's width is given, not learnt: the detector's best case.
//
//   touch_onset_study [--noise N] [--profile robust|quality|none] [--frames F]
//                     [--seeds S] [--widths W,W,...] [-j J]
//
// Prints, per pulse width: the untouched lines' filtered maxima (the
// library's own filter, filtered units, and the matched filter, deviations),
// k, the first frames of the taps by ramp height (the statistic, how many
// pass at k, the position error of those that pass against its Cramer-Rao
// bound), and the k that would pass 95 % of the 9.1 % frames with the false
// touches per frame it lets through; then the same detector on untouched
// lines with glitch bytes, ambient steps and interference bursts.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wren/DspSignalTap.h>

#include "MemoryFields.h"
#include "QualityBattery.h"
#include "ReplayRunner.h"
#include "ScratchDir.h"
#include "Simulator.h"

namespace {

using namespace wren::sim;

constexpr double kFwhmPerSigma = 2.3548200450309493;
constexpr double kJointRate = 1e-7;  // false touches per frame the detector may add
constexpr int kBins = 700;           // histogram of statistics, kBinWidth apart from kBinLow
constexpr double kBinWidth = 0.02;
constexpr double kBinLow = -2.0;
constexpr int kLearnFrames = 32;          // untouched frames before the detector judges
constexpr double kWeakestLevel = 0.0907;  // the 60 Hz taps' weakest first frame that matters

// The battery's screen and sensor.
const QualityConditions kBattery;
const double kScreenMm[2] = {kBattery.screen.widthMm, kBattery.screen.heightMm};
const int kLineSamples[2] = {kBattery.sensor.frame.lineALength(),
                             kBattery.sensor.frame.lineBLength()};

struct Options {
    double noise = 1.0;
    std::string profile = "quality";  // of the library beside the detector; "" the defaults
    long frames = 300000;
    int seeds = 20;
    int workers = 4;
    std::vector<double> widths = {1.5, 2.2, 2.5, 3.0, 3.5, 4.0};
};

// One line of the coincidence detector.
class LineDetector {
  public:
    // Largest normalised matched-filter output over half-sample positions.
    void Judge(const DspTapLine& line, double sigma) {
        const int n = line.pixels;
        double y[DspTapLine::kMaxPixels];
        for (int i = 0; i < n; ++i) y[i] = line.rise[i] * line.gain - offset[i];
        double z[2 * DspTapLine::kMaxPixels] = {};
        const int positions = 2 * n - 1;
        int best = 0;
        for (int h = 0; h < positions; ++h) {
            const double p = 0.5 * h;
            const int lo = std::max(0, static_cast<int>(std::floor(p - 3.0 * sigma)));
            const int hi = std::min(n - 1, static_cast<int>(std::ceil(p + 3.0 * sigma)));
            double xg = 0.0;
            double gg = 0.0;
            for (int i = lo; i <= hi; ++i) {
                const double g = std::exp(-0.5 * (i - p) * (i - p) / (sigma * sigma));
                xg += y[i] * g;
                gg += g * g;
            }
            z[h] = xg / std::sqrt(gg);
            if (z[h] > z[best]) best = h;
        }
        // This frame's own deviation, away from the pulse: interference
        // raises it on every sample, and the larger of it and the learnt one
        // keeps the statistic's scale.
        double squares = 0.0;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (std::fabs(i - 0.5 * best) <= 3.0 * sigma) continue;
            squares += y[i] * y[i];
            ++count;
        }
        frameVariance = count > 0 ? squares / count : 0.0;
        const double learnt = variance > 0.0 ? variance : 1.0;
        statistic = z[best] / std::sqrt(std::max(learnt, frameVariance));
        double shift = 0.0;  // parabola through the three half-sample outputs
        if (best > 0 && best < positions - 1) {
            const double c = z[best - 1] + z[best + 1] - 2.0 * z[best];
            if (c < 0.0) shift = 0.5 * (z[best - 1] - z[best + 1]) / c;
        }
        position = 0.5 * (best + shift);
    }
    // Learns an untouched frame: each sample's mean (1/16 a frame) and the
    // line's variance about it (the mean of the first 64 frames, then 1/64);
    // a judged frame whose own variance is above twice the learnt one
    // (interference) teaches nothing.
    void Learn(const DspTapLine& line) {
        // A line that stays that noisy has moved (a step the front end took
        // over without a restart): it learns afresh.
        if (learned >= kLearnFrames && frameVariance > 2.0 * variance) {
            if (++noisyFrames < kLearnFrames) return;
            Restart();
        }
        noisyFrames = 0;
        const int n = line.pixels;
        double squares = 0.0;
        for (int i = 0; i < n; ++i) {
            const double y = line.rise[i] * line.gain;
            if (learned == 0) offset[i] = y;
            squares += (y - offset[i]) * (y - offset[i]);
            offset[i] += (y - offset[i]) / 16.0;
        }
        ++learned;
        variance += (squares / n - variance) / (learned < 64 ? learned : 64);
    }
    void Restart() {
        learned = 0;
        variance = 0.0;
        noisyFrames = 0;
    }
    int Learned() const { return learned; }
    double Deviation() const { return std::sqrt(variance); }
    double statistic = 0.0;
    double position = 0.0;  // samples

  private:
    double offset[DspTapLine::kMaxPixels] = {};
    double variance = 0.0;
    double frameVariance = 0.0;  // of the last judged frame, away from its pulse
    int learned = 0;
    int noisyFrames = 0;  // judged frames in a row above twice the learnt variance
};

int bin(double v) {
    const int b = static_cast<int>(std::floor((v - kBinLow) / kBinWidth));
    return std::clamp(b, 0, kBins - 1);
}

// What a child hands back: histograms of untouched frames, rows of tap frames.
struct RunResult {
    std::vector<long> maxA = std::vector<long>(kBins);
    std::vector<long> maxB = std::vector<long>(kBins);
    std::vector<long> filtered = std::vector<long>(kBins);  // both lines, filtered units / 10
    long untouched = 0;
    long jointAbove[2] = {};  // untouched frames with both maxima above 3 and above 3.5
    long frames = 0;          // of the run
    long libraryTouched = 0;  // frames the library reported a touch in
    double deviationA = 0.0;
    double deviationB = 0.0;
    // Per tap's first frame (or per frame near an event): level, statistics,
    // position errors (mm), the library's first report error (mm, or -1).
    struct Row {
        double level, tA, tB, errA, errB, filtA, filtB, firstError;
    };
    std::vector<Row> rows;
};

enum class Kind { Quiet, Taps, Effects };

BatteryJob findJob(const QualityConditions& c, const std::string& name) {
    for (const BatteryJob& j : batteryJobs(c))
        if (j.name == name) return j;
    std::fprintf(stderr, "touch_onset_study: no job %s\n", name.c_str());
    std::exit(1);
}

// Glitch bytes, ambient steps and bursts on an untouched screen, one every
// 6 s from 8 s on, as the battery's robust jobs have them (a step is undone
// by the next step of its kind, so that the background stays in range).
void addEffects(Scenario& s, int lineALength, int lineBLength) {
    int k = 0;
    for (double t = 8.0; t < s.durationS - 1.0; t += 6.0, ++k) {
        const int kind = k % 6;
        const int line = (k / 6) % 2;
        const int n = line == kLineA ? lineALength : lineBLength;
        const double sign = (k / 6) % 2 == 0 ? 1.0 : -1.0;
        if (kind == 0) s.events.glitches.push_back(Glitch{t, line, (k * 7) % n, 0x80});
        if (kind == 1) s.events.glitches.push_back(Glitch{t, line, (k * 5) % n, 0x20});
        if (kind == 2) s.events.steps.push_back(AmbientStep{t, 150.0 * sign, -1, 0, -1});
        if (kind == 3) s.events.steps.push_back(AmbientStep{t, 60.0 * sign, kLineA, 12, 20});
        if (kind == 4) s.events.bursts.push_back(InterferenceBurst{t, 0.1, 8.0});
        if (kind == 5) s.events.bursts.push_back(InterferenceBurst{t, 0.1, 3.0});
    }
}

RunResult run(Kind kind, double width, int seed, const Options& o) {
    QualityConditions c;
    c.seed = static_cast<std::uint64_t>(seed);
    c.sensor.noiseCounts = o.noise;
    c.sensor.fingerWidth = width;
    std::string error;
    if (!resolveMemorySettings(o.profile, {}, &c.settings, &error)) {
        std::fprintf(stderr, "touch_onset_study: %s\n", error.c_str());
        std::exit(1);
    }
    BatteryJob job = findJob(c, kind == Kind::Taps ? "taps-60hz" : "taps-100hz");
    if (kind != Kind::Taps) {
        job.scenario.fingers.clear();
        job.scenario.durationS = static_cast<double>(o.frames) / job.options.rateHz;
        if (kind == Kind::Effects)
            addEffects(job.scenario, job.options.frame.lineALength(),
                       job.options.frame.lineBLength());
    }
    Simulator simulator(job.scenario, job.options);
    ScratchDir dir;
    ReplaySettings replay;
    ReplayRunner runner;
    if (!dir.create(&error)) std::exit(1);
    replay.settingsPath = dir.file("settings");
    replay.memorySettings = c.settings;
    if (!runner.start(simulator.header(), replay, &error)) std::exit(1);
    auto tap = std::make_unique<DspTapFrame>();
    DspSignalTap::attach(tap.get());

    RunResult r;
    LineDetector det[2];
    const double sigma = width / kFwhmPerSigma;
    const double mmPerSample[2] = {kScreenMm[0] / (kLineSamples[0] - 1),
                                   kScreenMm[1] / (kLineSamples[1] - 1)};
    // Every event's time and kind (0 glitch, 1 ambient step, 2 burst).
    std::vector<std::pair<double, int>> events;
    for (const Glitch& g : job.scenario.events.glitches) events.push_back({g.tS, 0});
    for (const AmbientStep& s : job.scenario.events.steps) events.push_back({s.tS, 1});
    for (const InterferenceBurst& b : job.scenario.events.bursts) events.push_back({b.startS, 2});
    CaptureFrame frame;
    int k = 0;
    double lastLevel = 0.0;
    int lastTouchedFrame = -1000;
    long touchedFrames = 0;
    int tapRow = -1;  // row of the tap whose first report is awaited
    while (simulator.next(&frame)) {
        const dspOutData out = runner.step(frame);
        const double tS = k / job.options.rateHz;
        FingerSample finger;
        double a = 0.0;
        double b = 0.0;
        if (!job.scenario.fingers.empty()) {
            finger = job.scenario.sample(0, tS, job.options.rampS);
            job.options.layout.toSensor(finger.position.x, finger.position.y, &a, &b);
        }
        if (finger.level > 0.0 || out.touchCount > 0) lastTouchedFrame = k;
        touchedFrames += out.touchCount > 0;
        const bool valid = tap->lines[0].baselineValid[0] && tap->lines[1].baselineValid[0];
        // A line the front end restarted has new baselines: so has the detector.
        if (!valid)
            for (LineDetector& d : det) d.Restart();
        if (valid && det[0].Learned() >= kLearnFrames) {
            for (int l = 0; l < 2; ++l) det[l].Judge(tap->lines[l], sigma);
            bool nearEvent = false;
            int eventKind = 0;
            for (const auto& [t, kindOf] : events)
                if (tS >= t && tS < t + 0.5) {
                    nearEvent = true;
                    eventKind = kindOf;
                }
            const float filtA = tap->lines[0].peaks[0].value;
            const float filtB = tap->lines[1].peaks[0].value;
            if (kind == Kind::Taps && finger.level > 0.0 && lastLevel == 0.0) {
                const double trueA = a * (tap->lines[0].pixels - 1);
                const double trueB = b * (tap->lines[1].pixels - 1);
                r.rows.push_back({finger.level, det[0].statistic, det[1].statistic,
                                  (det[0].position - trueA) * mmPerSample[0],
                                  (det[1].position - trueB) * mmPerSample[1], filtA, filtB, -1.0});
                tapRow = static_cast<int>(r.rows.size()) - 1;
            }
            if (kind == Kind::Effects && !nearEvent && k - lastTouchedFrame > 20 &&
                std::min(det[0].statistic, det[1].statistic) > 3.5)
                r.rows.push_back(
                    {tS, det[0].statistic, det[1].statistic, 3.0, 0.0, filtA, filtB, -1.0});
            if (kind == Kind::Effects && nearEvent)
                r.rows.push_back({tS, det[0].statistic, det[1].statistic,
                                  static_cast<double>(eventKind), 0.0, filtA, filtB, -1.0});
            if (kind != Kind::Taps && !nearEvent && k - lastTouchedFrame > 20) {
                ++r.maxA[static_cast<std::size_t>(bin(det[0].statistic))];
                ++r.maxB[static_cast<std::size_t>(bin(det[1].statistic))];
                ++r.filtered[static_cast<std::size_t>(bin(filtA / 10.0))];
                ++r.filtered[static_cast<std::size_t>(bin(filtB / 10.0))];
                ++r.untouched;
                const double smaller = std::min(det[0].statistic, det[1].statistic);
                r.jointAbove[0] += smaller > 3.0;
                r.jointAbove[1] += smaller > 3.5;
            }
        }
        if (kind == Kind::Taps && tapRow >= 0 && out.touchCount > 0) {
            r.rows[static_cast<std::size_t>(tapRow)].firstError =
                std::hypot((out.x1 - finger.position.x) * kScreenMm[0],
                           (out.y1 - finger.position.y) * kScreenMm[1]);
            tapRow = -1;
        }
        if (valid && out.touchCount == 0)
            for (int l = 0; l < 2; ++l) det[l].Learn(tap->lines[l]);
        lastLevel = finger.level;
        ++k;
    }
    r.frames = k;
    r.libraryTouched = touchedFrames;
    DspSignalTap::attach(nullptr);
    r.deviationA = det[0].Deviation();
    r.deviationB = det[1].Deviation();
    return r;
}

// Children write their result as text; the parent reads it back.
void write(const RunResult& r, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::exit(1);
    std::fprintf(f, "%ld %ld %ld %ld %ld %.6f %.6f %zu\n", r.untouched, r.jointAbove[0],
                 r.jointAbove[1], r.frames, r.libraryTouched, r.deviationA, r.deviationB,
                 r.rows.size());
    for (int i = 0; i < kBins; ++i)
        std::fprintf(f, "%ld %ld %ld\n", r.maxA[i], r.maxB[i], r.filtered[i]);
    for (const RunResult::Row& w : r.rows)
        std::fprintf(f, "%.6f %.5f %.5f %.5f %.5f %.5f %.5f %.5f\n", w.level, w.tA, w.tB, w.errA,
                     w.errB, w.filtA, w.filtB, w.firstError);
    std::fclose(f);
}

RunResult read(const std::string& path) {
    RunResult r;
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::size_t rows = 0;
    if (f == nullptr || std::fscanf(f, "%ld %ld %ld %ld %ld %lf %lf %zu", &r.untouched,
                                    &r.jointAbove[0], &r.jointAbove[1], &r.frames,
                                    &r.libraryTouched, &r.deviationA, &r.deviationB, &rows) != 8)
        std::exit(1);
    for (int i = 0; i < kBins; ++i)
        if (std::fscanf(f, "%ld %ld %ld", &r.maxA[i], &r.maxB[i], &r.filtered[i]) != 3)
            std::exit(1);
    for (std::size_t i = 0; i < rows; ++i) {
        RunResult::Row w{};
        if (std::fscanf(f, "%lf %lf %lf %lf %lf %lf %lf %lf", &w.level, &w.tA, &w.tB, &w.errA,
                        &w.errB, &w.filtA, &w.filtB, &w.firstError) != 8)
            std::exit(1);
        r.rows.push_back(w);
    }
    std::fclose(f);
    return r;
}

struct Task {
    Kind kind;
    double width;
    int seed;
};

// Runs every task in a forked child (the library is a process-wide
// singleton), `workers` at a time.
std::vector<RunResult> runAll(const std::vector<Task>& tasks, const Options& o) {
    ScratchDir dir;
    std::string error;
    if (!dir.create(&error)) std::exit(1);
    std::size_t next = 0;
    int running = 0;
    while (next < tasks.size() || running > 0) {
        if (next < tasks.size() && running < o.workers) {
            const pid_t pid = fork();
            if (pid == 0) {
                const Task& t = tasks[next];
                write(run(t.kind, t.width, t.seed, o), dir.file(std::to_string(next)));
                _exit(0);
            }
            ++next;
            ++running;
            continue;
        }
        int status = 0;
        if (wait(&status) > 0) --running;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "touch_onset_study: a run failed\n");
            std::exit(1);
        }
    }
    std::vector<RunResult> results;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        results.push_back(read(dir.file(std::to_string(i))));
    return results;
}

double gaussianTail(double t) {
    return 0.5 * std::erfc(t / std::sqrt(2.0));
}

// Survival of a histogram at t; beyond the last 20 counts the field's own
// tail, N x Q(t) with N fitted where 20 counts remain (the maxima of a
// Gaussian field over the line, measured to follow it within counting error).
double survival(const std::vector<long>& h, long total, double t) {
    long above = 0;
    int fitBin = kBins - 1;
    for (int i = kBins - 1; i >= 0; --i) {
        above += h[static_cast<std::size_t>(i)];
        if (above >= 20) {
            fitBin = i;
            break;
        }
    }
    const double fitT = kBinLow + fitBin * kBinWidth;
    if (t <= fitT) {
        long s = 0;
        for (int i = bin(t); i < kBins; ++i) s += h[static_cast<std::size_t>(i)];
        return static_cast<double>(s) / total;
    }
    return static_cast<double>(above) / total / gaussianTail(fitT) * gaussianTail(t);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// Cramer-Rao bound of one line's position (samples) for a Gaussian pulse of
// height `height` (deviations) and standard deviation sigma (samples),
// centred half way between samples: 1 / (height^2 sum g'(i)^2).
double positionBound(double height, double sigma) {
    double info = 0.0;
    for (int i = -20; i <= 20; ++i) {
        const double x = i - 0.5;
        const double g = x / (sigma * sigma) * std::exp(-0.5 * x * x / (sigma * sigma));
        info += g * g;
    }
    return 1.0 / (height * std::sqrt(info));
}

void report(const Options& o) {
    std::vector<Task> tasks;
    for (double w : o.widths) {
        tasks.push_back({Kind::Quiet, w, 7});
        tasks.push_back({Kind::Effects, w, 8});
        for (int s = 1; s <= o.seeds; ++s) tasks.push_back({Kind::Taps, w, s});
    }
    const std::vector<RunResult> results = runAll(tasks, o);
    std::printf(
        "noise %g counts, profile %s, %ld untouched frames per width, %d seeds of the 60 "
        "Hz taps\n\n",
        o.noise, o.profile.empty() ? "none" : o.profile.c_str(), o.frames, o.seeds);
    std::size_t at = 0;
    for (double w : o.widths) {
        const RunResult& quiet = results[at++];
        const RunResult& effects = results[at++];
        std::vector<RunResult::Row> taps;
        for (int s = 1; s <= o.seeds; ++s)
            for (const RunResult::Row& row : results[at++].rows) taps.push_back(row);
        const long n = quiet.untouched;
        auto joint = [&](double t) {
            return survival(quiet.maxA, n, t) * survival(quiet.maxB, n, t);
        };
        double k = 3.0;
        while (joint(k) > kJointRate) k += 0.01;
        // The library's filtered maxima, filtered units (threshold 10).
        std::vector<long> f = quiet.filtered;
        auto filteredAbove = [&](double units) { return survival(f, 2 * n, units / 10.0); };
        std::printf("FWHM %.1f: line deviation %.3f / %.3f (filtered-line input units)\n", w,
                    quiet.deviationA, quiet.deviationB);
        std::printf(
            "  the library itself reports a touch in %ld of %ld untouched frames (%ld of "
            "%ld with the events)\n",
            quiet.libraryTouched, quiet.frames, effects.libraryTouched, effects.frames);
        std::printf(
            "  untouched, library filter: primary above 3.3 / 5 / 10 units in %.2e / %.2e / "
            "%.2e of lines\n",
            filteredAbove(3.3), filteredAbove(5.0), filteredAbove(10.0));
        std::printf(
            "  untouched, matched filter: max above 3 / 4 / 4.5 dev: A %.2e %.2e %.2e, B "
            "%.2e %.2e %.2e; k for %.0e a frame = %.2f\n",
            survival(quiet.maxA, n, 3), survival(quiet.maxA, n, 4), survival(quiet.maxA, n, 4.5),
            survival(quiet.maxB, n, 3), survival(quiet.maxB, n, 4), survival(quiet.maxB, n, 4.5),
            kJointRate, k);
        for (int i = 0; i < 2; ++i) {
            const double t = 3.0 + 0.5 * i;
            std::printf(
                "  both lines above %.1f: %ld frames, the product of the lines' rates "
                "predicts %.1f\n",
                t, quiet.jointAbove[i],
                survival(quiet.maxA, n, t) * survival(quiet.maxB, n, t) * n);
        }
        std::map<long, std::vector<const RunResult::Row*>> byLevel;
        for (const RunResult::Row& row : taps)
            byLevel[std::lround(row.level * 1000)].push_back(&row);
        for (const auto& [key, rows] : byLevel) {
            if (key > 300) break;
            double sumA = 0.0;
            double sumB = 0.0;
            double filt = 0.0;
            int pass = 0;
            std::vector<double> errors;
            for (const RunResult::Row* row : rows) {
                sumA += row->tA;
                sumB += row->tB;
                filt += 0.5 * (row->filtA + row->filtB);
                if (row->tA > k && row->tB > k) {
                    ++pass;
                    errors.push_back(std::hypot(row->errA, row->errB));
                }
            }
            const double m = static_cast<double>(rows.size());
            // The pulse's height in line deviations (the filter's input is
            // the rise times the gain, 0.75 at the default Sensitivity).
            const double height =
                key / 1000.0 * kBattery.sensor.fingerCounts * 0.75 / quiet.deviationA;
            // 95 % of a two-dimensional normal error lie within 2.45 of its
            // per-axis deviation.
            const double bound = positionBound(height, w / kFwhmPerSigma);
            const double boundMm = std::hypot(bound * kScreenMm[0] / (kLineSamples[0] - 1),
                                              bound * kScreenMm[1] / (kLineSamples[1] - 1)) /
                                   std::sqrt(2.0) * std::sqrt(-2.0 * std::log(0.05));
            std::printf(
                "  tap first frame at %4.1f %%: statistic %.2f / %.2f, primary %.1f units, "
                "pass %2d of %2.0f, error p95 %.2f mm (bound %.2f)\n",
                key / 10.0, sumA / m, sumB / m, filt / m, pass, m, percentile(errors, 0.95),
                boundMm);
        }
        // The k that passes 95 % of the 9.1 % frames, and its false touches.
        std::vector<double> weakest;
        for (const RunResult::Row& row : taps)
            if (std::fabs(row.level - kWeakestLevel) < 0.002)
                weakest.push_back(std::min(row.tA, row.tB));
        const double k95 = percentile(weakest, 0.05);
        std::printf("  95 %% of the 9.1 %% frames pass at k = %.2f: %.1e false touches a frame\n",
                    k95, joint(k95));
        std::vector<double> firsts;
        for (const RunResult::Row& row : taps)
            if (row.firstError >= 0.0) firsts.push_back(row.firstError);
        std::printf("  library's first report today: error p95 %.2f mm\n",
                    percentile(firsts, 0.95));
        const char* names[] = {"glitch bytes", "ambient steps", "bursts",
                               "no event (the same sensor)"};
        std::printf("  untouched, the 0.5 s after an event: frames that pass k");
        for (int e = 0; e < 4; ++e) {
            int fired = 0;
            int frames = 0;
            double worst = 0.0;
            for (const RunResult::Row& row : effects.rows) {
                if (std::lround(row.errA) != e) continue;
                ++frames;
                fired += row.tA > k && row.tB > k;
                worst = std::max(worst, std::min(row.tA, row.tB));
            }
            std::printf("%s %s %d of %d (largest %.1f)", e ? "," : "", names[e], fired, frames,
                        worst);
        }
        std::printf("\n\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--noise") {
            o.noise = std::atof(value);
        } else if (flag == "--profile") {
            o.profile = std::string(value) == "none" ? "" : value;
        } else if (flag == "--frames") {
            o.frames = std::atol(value);
        } else if (flag == "--seeds") {
            o.seeds = std::atoi(value);
        } else if (flag == "-j") {
            o.workers = std::max(1, std::atoi(value));
        } else if (flag == "--widths") {
            o.widths.clear();
            const char* p = value;
            char* end = nullptr;
            for (double w = std::strtod(p, &end); end != p; w = std::strtod(p, &end)) {
                o.widths.push_back(w);
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            std::fprintf(stderr,
                         "usage: touch_onset_study [--noise N] [--profile robust|quality|none] "
                         "[--frames F] [--seeds S] [--widths W,W,...] [-j J]\n");
            return 2;
        }
    }
    report(o);
    return 0;
}
