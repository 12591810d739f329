// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BatteryScenarios.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "FrameBuilder.h"
#include "ScenarioLibrary.h"

namespace wren::sim::battery {

namespace {

// Builds scripted touch scenes for testing: each builder converts millimetre geometry to screen
// fractions, lays strokes along a time axis that starts after kSettle, and returns a complete
// Scenario by value. An entry of Scenario::fingers holds one finger's strokes in time order, so
// fingers that touch together need separate entries; disturbances go into events and faults beside
// them. The durations are worked out from the same periods and counts as the strokes, so the two
// must change together. find turns a name into a builder call with fixed arguments, and names
// lists what find accepts.
constexpr double kSettle = ScenarioLibrary::kSettleS;
constexpr double kInsetMm = 20.0;    // drags start and end this far from the edges
constexpr double kStillS = 0.3;      // a drag's still time at each end
constexpr double kAfterLiftS = 4.0;  // touch-free time after a robustness hold

// The standard screen of the named scenarios.
const ScreenSize kStandard;

// Times are seconds from the scenario's start, not from the touch. Other Stroke fields keep their
// defaults; palmBeside overrides two of them afterwards.
Stroke stroke(double downS, double upS, std::function<ScreenPoint(double)> path) {
    Stroke s;
    s.downS = downS;
    s.upS = upS;
    s.path = std::move(path);
    return s;
}

// Leaves fingers, events and faults empty for the builder to fill. Builders pass senseMode 2 where
// two strokes overlap in time (separation, palmBeside) and 1 otherwise.
Scenario base(std::string name, std::string description, double durationS, int senseMode) {
    Scenario s;
    s.name = std::move(name);
    s.description = std::move(description);
    s.durationS = durationS;
    s.senseMode = senseMode;
    return s;
}

// Screen points are fractions of each side, so 20 mm on a 200 mm wide screen gives x = 0.1. Both
// sides must be non-zero.
ScreenPoint mm(const ScreenSize& screen, double xMm, double yMm) {
    return {xMm / screen.widthMm, yMm / screen.heightMm};
}

// %g drops trailing zeros, so 100 becomes "100" and 0.5 stays "0.5". The scenario names built from
// it, such as drag-x-100, rely on this to match the names find accepts.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const char* axisName(Axis axis) {
    return axis == Axis::X ? "x" : axis == Axis::Y ? "y" : "diagonal";
}

// Sample index on a line of n samples -> sensor coordinate.
double onLine(double sample, int n) {
    // The first sample sits at 0 and the last at 1, hence n - 1 steps: with n = 41, sample 10 lies
    // at 0.25. Needs n of at least 2. A fractional sample gives a point between two samples.
    return sample / (n - 1);
}

}  // namespace

const std::vector<double>& gridDistancesMm() {
    static const std::vector<double> distances = {0.5, 1.0, 2.0, 3.5, 5.0, 10.0, 15.0};
    return distances;
}

// Each distance is measured from both ends and the centre is added, so seven distances give 15
// positions. They are pushed in pairs, near end then far end, and the sort puts them in ascending
// order: for 100 mm, 0.5 up to 15, then 50, then 85 up to 99.5.
std::vector<double> gridPositionsMm(double lengthMm) {
    std::vector<double> out;
    for (double d : gridDistancesMm()) {
        out.push_back(d);
        out.push_back(lengthMm - d);
    }
    out.push_back(lengthMm / 2.0);
    std::sort(out.begin(), out.end());
    return out;
}

// Plays the grid row by row with one finger; a row range lets the long full grid be split into
// several scenarios.
Scenario edgeGrid(const ScreenSize& screen, int firstRow, int rowCount) {
    const std::vector<double> xs = gridPositionsMm(screen.widthMm);
    const std::vector<double> ys = gridPositionsMm(screen.heightMm);
    const int rows = static_cast<int>(ys.size());
    // firstRow is clamped first because the limit for rowCount depends on it; that keeps the upper
    // bound at 0 or more, as std::clamp requires. Asking for 5 rows from row 12 gives rows 12 to
    // 14.
    firstRow = std::clamp(firstRow, 0, rows);
    rowCount = std::clamp(rowCount, 0, rows - firstRow);
    const double holdS = 0.5;
    const double periodS = 0.7;
    // The last hold ends at kSettle plus the number of holds times periodS, since the 0.2 s
    // lead-in and the 0.5 s hold add up to one period. The final 0.5 s is therefore touch-free.
    // The full grid is 225 holds, or 157.5 s.
    const double length = kSettle + rowCount * static_cast<double>(xs.size()) * periodS + 0.5;
    Scenario s = base(rowCount == rows ? "edge-grid"
                                       : "edge-grid-rows-" + std::to_string(firstRow) + "-" +
                                             std::to_string(firstRow + rowCount - 1),
                      "0.5 s holds on a 15 x 15 grid reaching 0.5, 1, 2, 3.5, 5, 10 and 15 mm from "
                      "every edge and into the corners",
                      length, 1);
    std::vector<Stroke> finger;
    double t = kSettle + 0.2;
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        for (double x : xs) {
            // A 0.5 s hold in a 0.7 s period leaves 0.2 s without contact, so neighbouring grid
            // points are separate touches rather than one jumping finger.
            finger.push_back(stroke(t, t + holdS, Scenario::still(mm(screen, x, ys[r]))));
            t += periodS;
        }
    }
    s.fingers.push_back(finger);
    return s;
}

// Speed is measured along the path, so the diagonal uses the hypotenuse. On a 240 mm wide screen
// an x drag at 100 mm/s covers 200 mm in 2 s, and the contact lasts 2.6 s. speedMmS must be above
// 0 and the sides longer than twice kInsetMm.
Scenario drag(const ScreenSize& screen, Axis axis, double speedMmS) {
    ScreenPoint from;
    ScreenPoint to;
    double lengthMm = 0.0;
    const double w = screen.widthMm;
    const double h = screen.heightMm;
    if (axis == Axis::X) {
        from = mm(screen, kInsetMm, h / 2);
        to = mm(screen, w - kInsetMm, h / 2);
        lengthMm = w - 2 * kInsetMm;
    } else if (axis == Axis::Y) {
        from = mm(screen, w / 2, kInsetMm);
        to = mm(screen, w / 2, h - kInsetMm);
        lengthMm = h - 2 * kInsetMm;
    } else {
        from = mm(screen, kInsetMm, kInsetMm);
        to = mm(screen, w - kInsetMm, h - kInsetMm);
        lengthMm = std::hypot(w - 2 * kInsetMm, h - 2 * kInsetMm);
    }
    const double moveS = lengthMm / speedMmS;
    const double t0 = kSettle + 0.5;
    Scenario s = base(std::string("drag-") + axisName(axis) + "-" + number(speedMmS),
                      std::string("a straight drag along ") + axisName(axis) + " at " +
                          number(speedMmS) + " mm/s",
                      t0 + moveS + 2 * kStillS + 1.0, 1);
    // Contact starts kStillS before the movement and ends kStillS after it, so touch-down and lift
    // happen at rest. The scenario runs 1 s past the lift.
    s.fingers.push_back({stroke(t0, t0 + moveS + 2 * kStillS,
                                Scenario::line(from, to, t0 + kStillS, t0 + kStillS + moveS))});
    return s;
}

Scenario edgeLine(const ScreenSize& screen, int edge, double distanceMm, double speedMmS) {
    const double w = screen.widthMm;
    const double h = screen.heightMm;
    ScreenPoint from;
    ScreenPoint to;
    double lengthMm = 0.0;
    static const char* const names[] = {"top", "right", "bottom", "left"};
    // Wraps any edge number into 0 to 3 before it indexes names. The added 4 is needed because %
    // keeps the sign in C++: -1 % 4 is -1, which becomes 3, the left edge.
    edge = ((edge % 4) + 4) % 4;
    if (edge == 0 || edge == 2) {
        // y grows downwards, so the distance counts from 0 at the top and back from the full
        // height at the bottom.
        const double y = edge == 0 ? distanceMm : h - distanceMm;
        from = mm(screen, kInsetMm, y);
        to = mm(screen, w - kInsetMm, y);
        lengthMm = w - 2 * kInsetMm;
    } else {
        const double x = edge == 3 ? distanceMm : w - distanceMm;
        from = mm(screen, x, kInsetMm);
        to = mm(screen, x, h - kInsetMm);
        lengthMm = h - 2 * kInsetMm;
    }
    const double moveS = lengthMm / speedMmS;
    const double t0 = kSettle + 0.5;
    Scenario s = base(std::string("edge-line-") + names[edge] + "-" + number(distanceMm),
                      "a straight drag " + number(distanceMm) + " mm from the " + names[edge] +
                          " edge at " + number(speedMmS) + " mm/s",
                      t0 + moveS + 2 * kStillS + 1.0, 1);
    s.fingers.push_back({stroke(t0, t0 + moveS + 2 * kStillS,
                                Scenario::line(from, to, t0 + kStillS, t0 + kStillS + moveS))});
    return s;
}

// Steps shrink as the fingers close in: 4 mm down to 28, 2 mm down to 20, then 1 mm, giving the
// finest resolution at small distances.
const std::vector<double>& separationsMm() {
    static const std::vector<double> distances = {40, 36, 32, 28, 26, 24, 22, 20, 19,
                                                  18, 17, 16, 15, 14, 13, 12, 11, 10};
    return distances;
}

Scenario separation(const ScreenSize& screen, Axis axis) {
    const double periodS = 1.3;
    const double length = kSettle + separationsMm().size() * periodS + 0.5;
    Scenario s = base(std::string("separation-") + axisName(axis),
                      std::string("two fingers held together at 40 down to 10 mm apart (centre to "
                                  "centre), ") +
                          (axis == Axis::X   ? "side by side"
                           : axis == Axis::Y ? "one above the other"
                                             : "along the diagonal"),
                      length, 2);
    std::vector<Stroke> first;
    std::vector<Stroke> second;
    double t = kSettle + 0.2;
    const double cx = screen.widthMm / 2;
    const double cy = screen.heightMm / 2;
    for (double d : separationsMm()) {
        // On the diagonal each component is d / sqrt(2), which keeps the centre-to-centre distance
        // at d: 20 mm apart means about 14.1 mm on each axis. Half goes to each side, so the
        // midpoint stays at the screen centre.
        const double dx = axis == Axis::X ? d : axis == Axis::Y ? 0.0 : d / std::sqrt(2.0);
        const double dy = axis == Axis::Y ? d : axis == Axis::X ? 0.0 : d / std::sqrt(2.0);
        first.push_back(stroke(t, t + 0.9, Scenario::still(mm(screen, cx - dx / 2, cy - dy / 2))));
        // The second finger lands 0.1 s after the first and both lift together, leaving 0.4 s with
        // no contact before the next separation.
        second.push_back(
            stroke(t + 0.1, t + 0.9, Scenario::still(mm(screen, cx + dx / 2, cy + dy / 2))));
        t += periodS;
    }
    s.fingers.push_back(first);
    s.fingers.push_back(second);
    return s;
}

Scenario taps(const ScreenSize& screen) {
    const int count = 30;
    const double periodS = 0.4;
    Scenario s = base("taps",
                      "30 taps of 100 ms over the middle of the screen, at every phase of the "
                      "frame clock",
                      kSettle + 0.5 + count * periodS + 0.5, 1);
    std::vector<Stroke> finger;
    for (int i = 0; i < count; ++i) {
        // Golden-ratio steps spread the starts evenly over 20 ms of phase,
        // more than a frame period at 60 Hz and above.
        const double phase = std::fmod(i * 0.6180339887498949, 1.0) * 0.020;
        const double t = kSettle + 0.5 + i * periodS + phase;
        // The remainders spread taps over ten columns and five rows between 25 % and 75 % of each
        // side. As 7 shares no factor with 10, nor 3 with 5, every column and row is visited, and
        // the position repeats after ten taps. Tap 1 takes column 7 and row 3, at about 0.64 and
        // 0.625.
        const double xMm = screen.widthMm * (0.25 + 0.5 * ((i * 7) % 10) / 9.0);
        const double yMm = screen.heightMm * (0.25 + 0.5 * ((i * 3) % 5) / 4.0);
        finger.push_back(stroke(t, t + 0.1, Scenario::still(mm(screen, xMm, yMm))));
    }
    s.fingers.push_back(finger);
    return s;
}

// The name is passed in rather than built from the duration, since 600 s is called hold-10min.
Scenario longHold(const char* name, double durationS) {
    Scenario s = base(name, "one finger held still for " + number(durationS) + " s",
                      kSettle + 0.5 + durationS + kAfterLiftS, 1);
    s.fingers.push_back(
        {stroke(kSettle + 0.5, kSettle + 0.5 + durationS, Scenario::still({0.4, 0.6}))});
    return s;
}

Scenario glitchHold(const ScreenSize&, int line, double afterS) {
    const ScreenPoint at{0.4, 0.6};
    const double t0 = kSettle + 0.5;
    Scenario s = base("glitch-hold",
                      std::string("one finger held 8 s; the top bit of its sample on line ") +
                          (line == kLineA ? "A" : "B") + " flips once, " + number(afterS) +
                          " s into the hold",
                      t0 + 8.0 + kAfterLiftS, 1);
    s.fingers.push_back({stroke(t0, t0 + 8.0, Scenario::still(at))});
    const FrameLayout frame;
    const int n = line == kLineA ? frame.lineALength() : frame.lineBLength();
    const double coordinate = line == kLineA ? at.x : at.y;
    // Rounds to the sample nearest the finger's centre, the inverse of onLine: coordinate 0.4 with
    // n = 41 gives sample 16. The flip thus lands under the finger. afterS must stay below 8 to
    // fall within the hold.
    s.events.glitches.push_back(
        Glitch{t0 + afterS, line, static_cast<int>(std::lround(coordinate * (n - 1))), 0x80});
    return s;
}

Scenario ambientHold(double counts, int line, double afterS, int first, int last) {
    const double t0 = kSettle + 0.5;
    Scenario s = base("ambient-hold",
                      "one finger held 8 s; the background steps by " + number(counts) +
                          " counts " + number(afterS) + " s into the hold",
                      t0 + 8.0 + kAfterLiftS, 1);
    s.fingers.push_back({stroke(t0, t0 + 8.0, Scenario::still({0.4, 0.6}))});
    // The step is placed relative to touch-down, not to the scenario's start. find passes -1 as
    // the line, the value idleEvents uses for a step on both lines.
    s.events.steps.push_back(AmbientStep{t0 + afterS, counts, line, first, last});
    return s;
}

Scenario deadSample(const ScreenSize&) {
    const FrameLayout frame;
    const int nA = frame.lineALength();
    const int nB = frame.lineBLength();
    // The 8 counts the holds of both loops below, four offsets each; adding an offset means
    // raising it.
    Scenario s =
        base("dead-sample", "1 s holds on and beside a dead sample of each line (A 10, B 12)",
             kSettle + 0.5 + 8 * 1.4 + 0.5, 1);
    // Sample indices 10 and 12 must match the ones given to onLine below, or the holds no longer
    // sit on the dead samples.
    s.faults = {SampleFault{SampleFault::Kind::Dead, kLineA, 10, 0},
                SampleFault{SampleFault::Kind::Dead, kLineB, 12, 0}};
    std::vector<Stroke> finger;
    double t = kSettle + 0.5;
    // Offsets are in samples: 0 is centred on the dead sample, 0.5 halfway to its neighbour and 1
    // on the neighbour itself. This loop moves x along line A; the next one moves y along line B.
    for (double offset : {0.0, 0.25, 0.5, 1.0}) {
        finger.push_back(stroke(t, t + 1.0, Scenario::still({onLine(10 + offset, nA), 0.3})));
        t += 1.4;
    }
    for (double offset : {0.0, 0.25, 0.5, 1.0}) {
        finger.push_back(stroke(t, t + 1.0, Scenario::still({0.65, onLine(12 + offset, nB)})));
        t += 1.4;
    }
    s.fingers.push_back(finger);
    return s;
}

// From t0 the finger is down for 0 to 4 s and the palm for 1 to 3 s and again for 5 to 7 s, so the
// palm both arrives and leaves during the hold. The palm's centre is 60 mm to the right, which
// stays on screen only for widths above about 92 mm.
Scenario palmBeside(const ScreenSize& screen) {
    const double t0 = kSettle + 0.5;
    Scenario s =
        base("palm-beside", "a finger held 4 s with a palm beside it for 2 s, then the palm alone",
             t0 + 7.0 + 1.0, 2);
    const ScreenPoint finger = mm(screen, screen.widthMm * 0.35, screen.heightMm * 0.5);
    const ScreenPoint palm = mm(screen, screen.widthMm * 0.35 + 60.0, screen.heightMm * 0.5);
    s.fingers.push_back({stroke(t0, t0 + 4.0, Scenario::still(finger))});
    Stroke beside = stroke(t0 + 1.0, t0 + 3.0, Scenario::still(palm));
    Stroke alone = stroke(t0 + 5.0, t0 + 7.0, Scenario::still(palm));
    // Both strokes are changed through pointers before they are copied into s.fingers; changes
    // made after that copy would be lost.
    for (Stroke* p : {&beside, &alone}) {
        p->widthSamples = 12.0;
        p->flatTop = true;
    }
    s.fingers.push_back({beside, alone});
    return s;
}

Scenario estimatorHolds(const ScreenSize& screen) {
    constexpr int kHolds = 10;
    constexpr double kHoldS = 3.0;
    constexpr double kPeriodS = 3.5;
    Scenario s = base("estimator-holds",
                      "ten 3 s holds a tenth of a sample apart on both lines, for the per-frame "
                      "jitter against the Cramer-Rao bound",
                      kSettle + 0.2 + kHolds * kPeriodS + 0.5, 1);
    std::vector<Stroke> finger;
    for (int k = 0; k < kHolds; ++k) {
        const double t = kSettle + 0.2 + k * kPeriodS;
        // kStandard.widthMm / 39 and heightMm / 23 are one sample's pitch on each line, so hold k
        // sits k tenths of a pitch from the first. The ten holds cover offsets 0 to 0.9, showing
        // how jitter depends on where the finger lies between samples.
        const ScreenPoint p = mm(screen, 100.0 + k * 0.1 * kStandard.widthMm / 39.0,
                                 55.0 + k * 0.1 * kStandard.heightMm / 23.0);
        finger.push_back(stroke(t, t + kHoldS, Scenario::still(p)));
    }
    s.fingers.push_back(finger);
    return s;
}

Scenario burstHold() {
    const double t0 = kSettle + 0.5;
    Scenario s = base("burst-hold",
                      "a finger held 3 s through a 0.1 s burst of 8 counts of noise, then a burst "
                      "with no finger",
                      t0 + 5.0, 1);
    s.fingers.push_back({stroke(t0, t0 + 3.0, Scenario::still({0.4, 0.6}))});
    // The first burst falls halfway through the 3 s hold, the second 1 s after the lift, so one
    // run covers both a disturbed touch and a possible false one.
    s.events.bursts = {InterferenceBurst{t0 + 1.5, 0.1, 8.0},
                       InterferenceBurst{t0 + 4.0, 0.1, 8.0}};
    return s;
}

// fingers stays empty, so any touch reported during this scenario belongs to no finger.
Scenario idleEvents() {
    Scenario s = base("idle-events",
                      "no finger for " + number(kIdleEventsS) +
                          " s; glitch bytes, ambient steps of 150 counts on both lines and of "
                          "60 on a span of one, and bursts of 8 counts, one every 3 s",
                      kSettle + kIdleEventsS, 1);
    const FrameLayout frame;
    const int n[2] = {frame.lineALength(), frame.lineBLength()};
    int k = 0;
    // Events keep at least 1 s clear of the settling time and of the end. k picks the event type,
    // and its sign and line.
    for (double t = kSettle + 1.0; t < s.durationS - 1.0; t += 3.0, ++k) {
        // Each step of the cycle's first half is undone in its second.
        const int half = (k % 12) / 6;
        // Six event types in two halves make a 12-event, 36 s cycle. A step at k = 2 adds 150
        // counts and the one at k = 8 takes them off 18 s later, so the background doesn't drift
        // over a long run.
        const double sign = half == 0 ? 1.0 : -1.0;
        const int line = half == 0 ? kLineA : kLineB;
        // Relies on the line constants being 0 and 1, as does indexing n by line.
        const int other = 1 - line;
        switch (k % 6) {
            case 0:
                // Multiplying k moves the glitch to different samples over the run, and the
                // remainder keeps it within the line.
                s.events.glitches.push_back(Glitch{t, line, (k * 7) % n[line], 0x80});
                break;
            case 1:
                s.events.glitches.push_back(Glitch{t, other, (k * 5) % n[other], 0x20});
                break;
            case 2:
                s.events.steps.push_back(AmbientStep{t, 150.0 * sign, -1, 0, -1});
                break;
            case 3:
                // Names the line outright instead of using line, which changes between halves: the
                // opposite step must hit the same span to cancel this one. The line B step below
                // does the same.
                s.events.steps.push_back(AmbientStep{t, 60.0 * sign, kLineA, 12, 20});
                break;
            case 4:
                // The burst-hold job's: weaker bursts at 3 counts of noise
                // cross the touch threshold itself.
                s.events.bursts.push_back(InterferenceBurst{t, 0.1, 8.0});
                break;
            default:
                s.events.steps.push_back(AmbientStep{t, 60.0 * sign, kLineB, 8, 14});
                break;
        }
    }
    return s;
}

// Keep in step with the chain in find; a name listed here but absent there makes find return
// false.
std::vector<std::string> names() {
    return {"edge-grid",         "drag-x-100",          "drag-y-100",
            "drag-diagonal-100", "edge-line-top-2",     "separation-x",
            "separation-y",      "separation-diagonal", "taps",
            "hold-120s",         "hold-10min",          "glitch-hold",
            "ambient-hold",      "dead-sample",         "palm-beside",
            "burst-hold",        "idle-events"};
}

// Returns false for an unknown name and leaves *scenario untouched. scenario may be null to test
// only whether a name exists, though the scenario is still built. Matching is exact and
// case-sensitive.
bool find(const std::string& name, const ScreenSize& screen, Scenario* scenario) {
    Scenario s;
    // 15 is the full row count of the grid, which is what makes edgeGrid use the plain name
    // without a row range.
    if (name == "edge-grid")
        s = edgeGrid(screen, 0, 15);
    else if (name == "drag-x-100")
        s = drag(screen, Axis::X, 100);
    else if (name == "drag-y-100")
        s = drag(screen, Axis::Y, 100);
    else if (name == "drag-diagonal-100")
        s = drag(screen, Axis::Diagonal, 100);
    else if (name == "edge-line-top-2")
        s = edgeLine(screen, 0, 2, 50);
    else if (name == "separation-x")
        s = separation(screen, Axis::X);
    else if (name == "separation-y")
        s = separation(screen, Axis::Y);
    else if (name == "separation-diagonal")
        s = separation(screen, Axis::Diagonal);
    else if (name == "taps")
        s = taps(screen);
    else if (name == "hold-120s")
        s = longHold("hold-120s", 120);
    else if (name == "hold-10min")
        s = longHold("hold-10min", 600);
    else if (name == "glitch-hold")
        s = glitchHold(screen, kLineA, 2.0);
    else if (name == "ambient-hold")
        s = ambientHold(150, -1, 2.0);
    else if (name == "dead-sample")
        s = deadSample(screen);
    else if (name == "palm-beside")
        s = palmBeside(screen);
    else if (name == "burst-hold")
        s = burstHold();
    else if (name == "idle-events")
        s = idleEvents();
    else
        return false;
    if (scenario) *scenario = std::move(s);
    return true;
}

}  // namespace wren::sim::battery
