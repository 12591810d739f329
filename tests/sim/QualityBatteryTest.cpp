// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// The quality battery: its figures from hand-made results (so each
// definition is pinned to a number worked out by hand), the worker pool and
// its result files, and the default battery's figures over seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "QualityBattery.h"
#include "QualityFigures.h"
#include "ScenarioLibrary.h"
#include "TempSettings.h"

using namespace wren::sim;

namespace {

const QualityRow& rowById(const std::vector<QualityRow>& rows, const std::string& id) {
    for (const QualityRow& r : rows)
        if (r.id == id) return r;
    static QualityRow none;
    ADD_FAILURE() << "no row " << id;
    return none;
}

// A job of a group with one finger following the scenario, whose report is
// the truth moved by (dxMm, dyMm) and delayed by lagFrames, from frame
// firstReport on.
struct Synthetic {
    BatteryJob job;
    JobResult result;
};

Synthetic synthetic(const char* group, Scenario scenario, double rateHz, double dxMm, double dyMm,
                    int lagFrames, int firstReportDelay, double parameter = 0.0) {
    const ScreenSize screen;
    Synthetic s;
    s.job.name = scenario.name;
    s.job.group = group;
    s.job.parameter = parameter;
    s.job.scenario = std::move(scenario);
    s.result.ok = true;
    s.result.rateHz = rateHz;
    const int frames = static_cast<int>(std::lround(s.job.scenario.durationS * rateHz));
    int since = -1;
    for (int k = 0; k < frames; ++k) {
        JobFrame f;
        const double t = k / rateHz;
        const FingerSample now = s.job.scenario.sample(0, t, 0.0);
        f.truth.push_back({now.position.x, now.position.y, now.down});
        since = now.down ? since + 1 : -1;
        if (now.down && since >= firstReportDelay) {
            const FingerSample then = s.job.scenario.sample(0, t - lagFrames / rateHz, 0.0);
            f.out.x1 = static_cast<float>(then.position.x + dxMm / screen.widthMm);
            f.out.y1 = static_cast<float>(then.position.y + dyMm / screen.heightMm);
            f.out.state1 = 2;
            f.out.touchCount = 1;
        }
        s.result.frames.push_back(f);
    }
    return s;
}

std::vector<QualityRow> rowsOf(const std::vector<Synthetic>& parts) {
    std::vector<BatteryJob> jobs;
    std::vector<JobResult> results;
    for (const Synthetic& s : parts) {
        jobs.push_back(s.job);
        results.push_back(s.result);
    }
    return qualityRows(QualityConditions{}, jobs, results);
}

}  // namespace

TEST(QualityFigures, AccuracyAndJitterOfHoldsInEachBand) {
    // Row 7 of the grid is the middle of the screen: its holds reach 0.5 mm
    // from the left and right edges. Every report is 0.6 mm to the right: the error is 0.6 mm
    // everywhere, the jitter 0.
    const Synthetic grid =
        synthetic("grid", battery::edgeGrid(ScreenSize{}, 7, 1), 100.0, 0.6, 0.0, 0, 0);
    const std::vector<QualityRow> rows = rowsOf({grid});
    EXPECT_NEAR(rowById(rows, "accuracy-centre").measured, 0.6, 1e-3);
    EXPECT_NEAR(rowById(rows, "accuracy-edge").measured, 0.6, 1e-3);
    EXPECT_TRUE(rowById(rows, "accuracy-centre").pass);
    EXPECT_NEAR(rowById(rows, "stationary-jitter").measured, 0.0, 1e-3);
    // 15 holds of 0.5 s at 100 Hz, 15 settling frames left out of each: 35 reports.
    // 0.5, 1, 2 and 3.5 mm from either edge are in the band (8 holds); 5,
    // 10 and 15 mm from either edge and the centre are not (7).
    EXPECT_EQ(rowById(rows, "accuracy-centre").basis, "245 reports");
    EXPECT_EQ(rowById(rows, "accuracy-edge").basis, "280 reports");

    const Synthetic off =
        synthetic("grid", battery::edgeGrid(ScreenSize{}, 7, 1), 100.0, 1.2, 0.0, 0, 0);
    EXPECT_FALSE(rowById(rowsOf({off}), "accuracy-centre").pass);
}

TEST(QualityFigures, LatenciesCountTheFrameWait) {
    // Taps first reported 3 frames after the first frame that sees them: at
    // 100 Hz the host has that report 40 ms after the first scan that saw
    // the finger, plus the phase of the touch-down before that scan.
    const Synthetic taps = synthetic("taps", battery::taps(ScreenSize{}), 100.0, 0, 0, 0, 3);
    double worst = 0.0;
    for (const Stroke& s : taps.job.scenario.fingers[0]) {
        const double firstScan = std::ceil(s.downS * 100.0 - 1e-9) / 100.0;
        worst = std::max(worst, (firstScan + 0.04 - s.downS) * 1000.0);
    }
    const std::vector<QualityRow> tapRows = rowsOf({taps});
    EXPECT_NEAR(rowById(tapRows, "touch-down-latency-100hz").measured, worst, 1e-6);
    EXPECT_GT(worst, 40.0);  // the phases reach well into a frame

    // A drag at 100 mm/s reported 2 frames late trails by 2 mm: 20 ms, and
    // 10 ms more for the frame to reach the host.
    const Synthetic drag = synthetic("drag", battery::drag(ScreenSize{}, battery::Axis::X, 100.0),
                                     100.0, 0, 0, 2, 0, 100.0);
    const std::vector<QualityRow> dragRows = rowsOf({drag});
    EXPECT_NEAR(rowById(dragRows, "move-latency").measured, 30.0, 0.01);
    EXPECT_NEAR(rowById(dragRows, "linearity-centre").measured, 0.0, 1e-3);
    EXPECT_NEAR(rowById(dragRows, "travel-jitter").measured, 0.0, 1e-3);
}

TEST(QualityFigures, RobustnessRowsCountLostAndPhantomFrames) {
    // A glitch hold whose reports stop 10 frames after the glitch, and an
    // ambient hold whose reports carry on 0.5 s after the lift.
    Synthetic glitch =
        synthetic("glitch", battery::glitchHold(ScreenSize{}, kLineA, 2.0), 100.0, 0, 0, 0, 0);
    const int glitchFrame =
        static_cast<int>(std::lround(glitch.job.scenario.events.glitches[0].tS * 100.0));
    for (int k = glitchFrame + 10; k < static_cast<int>(glitch.result.frames.size()); ++k)
        glitch.result.frames[k].out = dspOutData{};
    Synthetic ambient = synthetic("ambient", battery::ambientHold(150, -1, 2.0), 100.0, 0, 0, 0, 0);
    const int lift = static_cast<int>(std::lround(ambient.job.scenario.fingers[0][0].upS * 100.0));
    for (int k = lift; k < lift + 50; ++k) {
        ambient.result.frames[k].out.state1 = 1;
        ambient.result.frames[k].out.x1 = 0.4f;
    }
    const std::vector<QualityRow> rows = rowsOf({glitch, ambient});
    // 8 s hold, glitch 2 s in: the 600 - 200 - 10 frames left are lost.
    EXPECT_EQ(rowById(rows, "glitch-loss").measured, 590.0);
    EXPECT_FALSE(rowById(rows, "glitch-loss").pass);
    EXPECT_EQ(rowById(rows, "ambient-loss").measured, 0.0);
    // The first 0.1 s after a lift are its release, not a phantom.
    EXPECT_EQ(rowById(rows, "phantoms").measured, 40.0);
}

TEST(QualityFigures, EstimatorJitterAgainstTheBoundAndItsTail) {
    // Line positions that alternate about their hold's centre: a standard
    // deviation of s (times sqrt(n / (n - 1))) on line A, 2 s on line B. The
    // bound for 3-sample pulses of 40 counts at 1 count of noise (plus the
    // rounding) is 0.0312 samples; line B, the worse, is set 1.1 times it.
    const double bound = 0.0312;
    const double s = 0.55 * bound;
    Synthetic job =
        synthetic("estimator", battery::estimatorHolds(ScreenSize{}), 100.0, 0, 0, 0, 0);
    job.job.options.noiseCounts = 1.0;
    std::size_t settled = 0;
    for (const Stroke& stroke : job.job.scenario.fingers[0]) {
        const int first = static_cast<int>(std::ceil(stroke.downS * 100.0 - 1e-9));
        const int end = static_cast<int>(std::ceil(stroke.upS * 100.0 - 1e-9));
        for (int k = first; k < end; ++k) {
            const double sign = (k - first) % 2 == 0 ? 1.0 : -1.0;
            job.result.frames[k].linePeak[0] = static_cast<float>(20.0 + sign * s);
            job.result.frames[k].linePeak[1] = static_cast<float>(12.0 + sign * 2.0 * s);
        }
        settled += static_cast<std::size_t>(end - first - 15);
    }
    // One frame far out on line A: beyond 4 standard deviations of its hold.
    const int outlier =
        static_cast<int>(std::ceil(job.job.scenario.fingers[0][3].downS * 100.0)) + 40;
    job.result.frames[outlier].linePeak[0] = static_cast<float>(20.0 + 12.0 * s);

    const std::vector<QualityRow> rows = rowsOf({job});
    const QualityRow& ratio = rowById(rows, "estimator-jitter-1count");
    const double perHold = std::sqrt(285.0 / 284.0);  // 285 settled frames, sample deviation
    EXPECT_NEAR(ratio.measured, 1.1 * perHold, 0.015);
    EXPECT_TRUE(ratio.pass);
    EXPECT_EQ(rowById(rows, "estimator-jitter-2counts").measuredText, "-");
    const QualityRow& tail = rowById(rows, "estimator-tail");
    EXPECT_NEAR(tail.measured, 100.0 * (settled - 1) / settled, 1e-9);
    EXPECT_EQ(tail.pass, 100.0 * (settled - 1) / settled >= 99.9);
}

TEST(QualityFigures, PairAccuracyCountsAMissingFingerAsThePairsDistance) {
    // Side by side at 40 down to 10 mm: both fingers reported 0.6 mm to the
    // right, except that from 20 mm down finger 1 has no report of its own
    // (one report, on finger 0): the 20 mm pair then counts 20 mm for it.
    const ScreenSize screen;
    for (const bool lose : {false, true}) {
        Synthetic pair;
        pair.job.name = "separation-x";
        pair.job.group = "separation";
        pair.job.scenario = battery::separation(screen, battery::Axis::X);
        pair.result.ok = true;
        pair.result.rateHz = 100.0;
        const Scenario& sc = pair.job.scenario;
        const int frames = static_cast<int>(std::lround(sc.durationS * 100.0));
        for (int k = 0; k < frames; ++k) {
            JobFrame f;
            const double t = k / 100.0;
            const FingerSample a = sc.sample(0, t, 0.0);
            const FingerSample b = sc.sample(1, t, 0.0);
            f.truth = {{a.position.x, a.position.y, a.down}, {b.position.x, b.position.y, b.down}};
            const double apart = (b.position.x - a.position.x) * screen.widthMm;
            if (a.down) {
                f.out.x1 = static_cast<float>(a.position.x + 0.6 / screen.widthMm);
                f.out.y1 = static_cast<float>(a.position.y);
                f.out.state1 = 2;
            }
            if (b.down && !(lose && apart < 20.5)) {
                f.out.x2 = static_cast<float>(b.position.x + 0.6 / screen.widthMm);
                f.out.y2 = static_cast<float>(b.position.y);
                f.out.state2 = 2;
            }
            pair.result.frames.push_back(f);
        }
        const std::vector<QualityRow> rows = rowsOf({pair});
        const QualityRow& r = rowById(rows, "pair-accuracy");
        // 8 pairs of 20 mm and more, of which the 20 mm one is 1/8 of the
        // reports: the 95th percentile lies in its missing finger's half.
        EXPECT_NEAR(r.measured, lose ? 20.0 : 0.6, 1e-3) << lose;
        EXPECT_EQ(r.pass, !lose);
        EXPECT_EQ(r.values.size(), 8u);
    }
}

TEST(QualityBattery, ResultFilesRoundTrip) {
    JobResult r;
    r.ok = true;
    r.senseMode = 2;
    r.rateHz = 60.0;
    for (int k = 0; k < 3; ++k) {
        JobFrame f;
        f.timestampUs = 1000 + k;
        f.truth = {{0.25 * k, 0.5, k == 1}, {0.75, 0.125, true}};
        f.out.x1 = 0.5f + k;
        f.out.state2 = k;
        f.out.touchCount = 1;
        f.linePeak[1] = 2.5f * k;
        r.frames.push_back(f);
    }
    const std::string path = TempSettings::directory() + "/job";
    ASSERT_TRUE(writeJobResult(path, r));
    JobResult back;
    ASSERT_TRUE(readJobResult(path, &back));
    EXPECT_EQ(back.senseMode, 2);
    EXPECT_EQ(back.rateHz, 60.0);
    ASSERT_EQ(back.frames.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(back.frames[k].timestampUs, 1000 + k);
        EXPECT_EQ(back.frames[k].truth[0].x, 0.25 * k);
        EXPECT_EQ(back.frames[k].truth[0].down, k == 1);
        EXPECT_EQ(back.frames[k].truth[1].y, 0.125);
        EXPECT_EQ(back.frames[k].out.x1, 0.5f + k);
        EXPECT_EQ(back.frames[k].out.state2, k);
        EXPECT_EQ(back.frames[k].linePeak[0], -1.0f);
        EXPECT_EQ(back.frames[k].linePeak[1], 2.5f * k);
    }
    EXPECT_FALSE(readJobResult(path + "-missing", &back));
}

TEST(QualityBattery, PoolKeepsTheOrderAndReportsAFailedJob) {
    std::vector<BatteryJob> jobs(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ScenarioLibrary::find(i == 1 ? "tap" : "hold", &jobs[i].scenario));
        jobs[i].name = jobs[i].scenario.name + std::to_string(i);
    }
    jobs[2].options.noiseCounts = -1.0;  // no simulator accepts it
    int calls = 0;
    const std::vector<JobResult> results = runBattery(jobs, {}, 2, [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 3);
        EXPECT_EQ(done, calls);
    });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(results[0].ok);
    EXPECT_TRUE(results[1].ok);
    EXPECT_FALSE(results[2].ok);
    EXPECT_NE(results[2].error.find("hold2"), std::string::npos) << results[2].error;
    EXPECT_EQ(results[0].frames.size(), 800u);  // hold: 8 s at 100 Hz
    EXPECT_EQ(results[1].frames.size(), 700u);  // tap: 7 s
    // Each child ran its own library over its own job: the hold's report sits on its finger.
    const JobFrame& held = results[0].frames[600];
    ASSERT_TRUE(held.truth[0].down);
    EXPECT_GT(held.out.state1, 0);
    EXPECT_NEAR(held.out.x1, held.truth[0].x, 0.01);
}

// The default battery over two seeds: every figure stays within the range
// seeds 1 to 8 gave (worst and best, from `wren quality --seed N --json`)
// widened by a margin, and the rows that pass and fail at the defaults stay
// as they are. A change to the chain's defaults or to the battery moves
// these; an opt-in improvement does not.
TEST(QualityBattery, DefaultFiguresStayWhereTheSeedsPutThem) {
    const struct {
        const char* id;
        double best, worst;  // over seeds 1..8
        double margin;       // absolute, in the row's unit
        bool pass;
    } pinned[] = {
        {"accuracy-centre", 2.557, 2.837, 0.25, false},
        {"accuracy-edge", 3.253, 3.345, 0.3, false},
        {"stationary-jitter", 0.134, 0.180, 0.05, true},
        {"linearity-centre", 0.608, 0.748, 0.1, true},
        {"linearity-edge", 0.207, 0.284, 0.05, true},
        {"travel-jitter", 0.723, 0.956, 0.1, true},
        {"touch-down-latency-60hz", 66.677, 69.595, 5.0, false},
        {"touch-down-latency-100hz", 41.540, 44.033, 4.0, false},
        {"touch-down-latency-200hz", 22.229, 23.754, 2.0, true},
        {"move-latency", 37.689, 38.119, 2.0, false},
        {"separation", 14.0, 16.0, 2.0, false},
        {"ghosts", 7, 8, 3, false},
        {"glitch-loss", 599, 599, 20, false},
        {"ambient-loss", 5.99, 5.99, 0.2, false},
        {"phantoms", 1918, 1981, 190, false},
        {"long-hold", 61.17, 61.17, 2.0, false},
        {"dead-sample", 7.076, 8.707, 0.9, false},
        {"palm", 285, 327, 40, false},
        {"burst", 4, 8, 4, false},
        {"move-latency-50", 62.12, 62.81, 2.0, false},
        {"jitter-4counts", 0.880, 1.183, 0.15, false},
        {"deviation-4counts", 2.072, 21.93, 1.0, false},
        {"estimator-jitter-1count", 1.565, 1.799, 0.1, false},
        {"estimator-jitter-2counts", 1.585, 1.732, 0.1, false},
        {"estimator-tail", 99.86, 99.965, 0.02, true},
        {"pair-accuracy", 4.627, 14.913, 3.0, false},
    };
    for (std::uint64_t seed : {1u, 5u}) {
        QualityConditions conditions;
        conditions.seed = seed;
        const std::vector<BatteryJob> jobs = batteryJobs(conditions);
        const std::vector<JobResult> results = runBattery(jobs, {}, 4, nullptr);
        for (const JobResult& r : results) ASSERT_TRUE(r.ok) << r.error;
        const std::vector<QualityRow> rows = qualityRows(conditions, jobs, results);
        ASSERT_EQ(rows.size(), std::size(pinned));
        for (const auto& p : pinned) {
            const QualityRow& r = rowById(rows, p.id);
            EXPECT_GE(r.measured, p.best - p.margin) << p.id << " seed " << seed;
            EXPECT_LE(r.measured, p.worst + p.margin) << p.id << " seed " << seed;
            EXPECT_EQ(r.pass, p.pass) << p.id << " seed " << seed;
        }
    }
}
