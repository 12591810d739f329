// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "AccuracySummary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <utility>

namespace wren::sim {

namespace {

// Scores recorded output frames against the true finger positions and prints the result as a text
// report. Frames must be added in order, since strokes, holds and release times all run on the
// shared frame counter. Each frame first sets ghost reports aside, then pairs the remaining
// reports with fingers, then updates the per-finger and per-pointer state that the pairing feeds.
// The figures are taken from a copy in which open strokes are closed, and the formatter works from
// those figures alone, together with the capture header, options and calibration outcome.
double distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// Rounds to the given number of decimals. snprintf cuts text that does not fit the 64 bytes, so a
// huge value loses digits rather than overrunning the buffer.
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Pads on the right only. Text already as long as width comes back whole, so a long label pushes
// its column out instead of being cut.
std::string pad(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

// Takes the values by copy because it sorts them; the caller's list keeps its frame order. An
// empty list returns early with count 0, which avoids the division and the indexing below and
// which format() prints as a dash.
Spread Spread::of(std::vector<double> values) {
    Spread s;
    s.count = static_cast<int>(values.size());
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    double sum = 0.0;
    for (double v : values) sum += v;
    s.mean = sum / values.size();
    // Nearest rank: the smallest value with at least 95 % of the values at or below it.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * values.size()));
    // The rank counts from 1, the index from 0. For 30 values 0.95 * 30 = 28.5 gives rank 29 and
    // index 28; for 10 values rank 10 is the maximum itself. The lower bound of 1 keeps the
    // unsigned subtraction from wrapping.
    s.p95 = values[std::max<std::size_t>(rank, 1) - 1];
    s.max = values.back();
    return s;
}

// A negative finger count in the header becomes 0, because the cast to size_t would otherwise ask
// for an enormous vector.
AccuracySummary::AccuracySummary(const CaptureHeader& h, SummaryOptions o)
    : header(h), options(o), fingers(static_cast<std::size_t>(std::max(0, h.truthFingers))) {
    const double rate = header.rateHz > 0.0 ? header.rateHz : 100.0;
    // Frames of a hold to skip before it is measured. A setting of 0 or more is taken as it is, so
    // 0 skips nothing; a negative one means 0.15 s, for example 18 frames at 120 Hz, or 15 when
    // the header has no rate and 100 Hz is assumed.
    settle = options.holdSettleFrames >= 0 ? options.holdSettleFrames
                                           : static_cast<int>(std::lround(0.15 * rate));
}

// Each axis is scaled before the length is taken: a screen unit is the full width in x but the
// full height in y, so a length in screen units cannot be converted afterwards.
double AccuracySummary::mm(double dx, double dy) const {
    return std::hypot(dx * options.screenWidthMm, dy * options.screenHeightMm);
}

// One frame, in five steps: where ghosts would lie, which reports sit on one,
// which report belongs to which finger, then each finger's and each output
// pointer's bookkeeping.
void AccuracySummary::add(const std::vector<FingerTruth>& truth, const dspOutData& out) {
    const Report reports[2] = {{out.state1 > 0, out.x1, out.y1, out.state1},
                               {out.state2 > 0, out.x2, out.y2, out.state2}};
    // Truth entries beyond the header's finger count are ignored, and a shorter truth list leaves
    // the remaining fingers' state untouched for this frame.
    const std::size_t n = std::min(truth.size(), fingers.size());
    int down = 0;
    for (std::size_t i = 0; i < n; ++i) down += truth[i].down ? 1 : 0;

    // Ghosts need two fingers down and a layout to convert between screen and sensor lines.
    // Without a layout the list is empty, so no report is classed as a ghost and such reports can
    // end up as false touches.
    const std::vector<std::pair<double, double>> ghosts =
        down >= 2 && header.hasLayout ? ghostPositions(truth, n)
                                      : std::vector<std::pair<double, double>>{};
    bool isGhost[2] = {false, false};
    for (int s = 0; s < 2; ++s) isGhost[s] = isGhostReport(reports[s], truth, n, ghosts);
    // Counted with or without a layout. The ghost count below rises by one per frame even when
    // both pointers sit on ghosts, so it can be read as a share of these frames.
    if (down >= 2) ++twoFinger;
    if (isGhost[0] || isGhost[1]) ++ghost;

    // Must start at -1: matchReports() writes here only when it finds at least one valid pair.
    int bestFor[2] = {-1, -1};
    matchReports(reports, isGhost, truth, n, bestFor);
    for (std::size_t i = 0; i < n; ++i) {
        const int finger = static_cast<int>(i);
        // At most one pointer can hold this finger, because the matching rejects giving both
        // pointers the same one.
        const int slot = bestFor[0] == finger ? 0 : bestFor[1] == finger ? 1 : -1;
        followFinger(fingers[i], truth[i], reports, slot);
    }
    // Has to follow the finger loop: a lift seen there starts the release watch on its pointer,
    // and a pointer already silent in the lift frame then gets a release time of 0 instead of 1.
    followSlots(reports, bestFor, isGhost);
    // Advanced last, so everything above sees the zero-based index of the current frame.
    ++frame;
}

// Ghost positions: line A of one finger with line B of another.
std::vector<std::pair<double, double>> AccuracySummary::ghostPositions(
    const std::vector<FingerTruth>& truth, std::size_t n) const {
    std::vector<std::pair<double, double>> ghosts;
    for (std::size_t i = 0; i < n; ++i) {
        // Both orders of a pair are visited since each gives its own ghost. If a were x and b were
        // y, fingers at (0.2, 0.3) and (0.7, 0.8) would give ghosts at (0.2, 0.8) and (0.7, 0.3).
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j || !truth[i].down || !truth[j].down) continue;
            double ai = 0, bi = 0, aj = 0, bj = 0, gx = 0, gy = 0;
            header.layout.toSensor(truth[i].x, truth[i].y, &ai, &bi);
            header.layout.toSensor(truth[j].x, truth[j].y, &aj, &bj);
            header.layout.toScreen(ai, bj, &gx, &gy);
            // Where the fingers share a coordinate the ghost lies on or
            // next to a finger and tells nothing apart.
            bool apart = true;
            for (std::size_t k = 0; k < n; ++k)
                if (truth[k].down && distance(gx, gy, truth[k].x, truth[k].y) <= options.matchGate)
                    apart = false;
            if (apart) ghosts.emplace_back(gx, gy);
        }
    }
    return ghosts;
}

// A report nearer to a ghost position than to every finger, within the gate.
bool AccuracySummary::isGhostReport(const Report& report, const std::vector<FingerTruth>& truth,
                                    std::size_t n,
                                    const std::vector<std::pair<double, double>>& ghosts) const {
    if (!report.active || ghosts.empty()) return false;
    double nearestTrue = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i)
        if (truth[i].down)
            nearestTrue =
                std::min(nearestTrue, distance(report.x, report.y, truth[i].x, truth[i].y));
    double nearestGhost = std::numeric_limits<double>::infinity();
    for (const auto& g : ghosts)
        nearestGhost = std::min(nearestGhost, distance(report.x, report.y, g.first, g.second));
    // Both comparisons are strict, so a report equally far from a finger and a ghost stays with
    // the finger.
    return nearestGhost < nearestTrue && nearestGhost < options.matchGate;
}

// Matching: the most pairs within the gate, then the smallest total distance.
// bestFor[s] is the finger output pointer s belongs to, or -1.
void AccuracySummary::matchReports(const Report (&reports)[2], const bool (&isGhost)[2],
                                   const std::vector<FingerTruth>& truth, std::size_t n,
                                   int (&bestFor)[2]) const {
    int bestPairs = 0;
    double bestCost = 0.0;
    const int choices = static_cast<int>(n) + 1;  // finger index, or n for none
    // Tries every assignment of the two pointers, including none, which costs (n + 1) squared
    // steps. Picking the nearest finger for each pointer in turn could take a finger the other one
    // needs; here two pairs with a total distance of 0.08 beat one pair at 0.01.
    for (int c0 = 0; c0 < choices; ++c0) {
        for (int c1 = 0; c1 < choices; ++c1) {
            const int pick[2] = {c0 < static_cast<int>(n) ? c0 : -1,
                                 c1 < static_cast<int>(n) ? c1 : -1};
            if (pick[0] >= 0 && pick[0] == pick[1]) continue;
            int pairs = 0;
            double cost = 0.0;
            bool valid = true;
            for (int s = 0; s < 2 && valid; ++s) {
                if (pick[s] < 0) continue;
                const FingerTruth& f = truth[pick[s]];
                if (!reports[s].active || isGhost[s] || !f.down) {
                    valid = false;
                    break;
                }
                const double d = distance(reports[s].x, reports[s].y, f.x, f.y);
                // Written as a negated test so that a NaN distance also fails the gate.
                if (!(d <= options.matchGate)) valid = false;
                ++pairs;
                cost += d;
            }
            if (!valid) continue;
            // Needing more than zero pairs keeps the empty assignment from replacing the caller's
            // -1 entries. On equal pairs and equal cost the assignment found first stays.
            if (pairs > bestPairs || (pairs == bestPairs && pairs > 0 && cost < bestCost)) {
                bestPairs = pairs;
                bestCost = cost;
                bestFor[0] = pick[0];
                bestFor[1] = pick[1];
            }
        }
    }
}

// One finger's strokes, matched errors, press time and holds; slot is the
// output pointer matched to it this frame, or -1.
void AccuracySummary::followFinger(FingerState& f, const FingerTruth& t, const Report (&reports)[2],
                                   int slot) {
    // A stroke runs from the first frame with the finger down to the first frame with it up. All
    // per-stroke flags are cleared here, so a new touch inherits neither a press nor a pointer
    // from the one before.
    if (t.down && !f.inStroke) {
        f.inStroke = true;
        f.strokeStart = frame;
        f.matched = false;
        f.pressed = false;
        f.lastSlot = -1;
        ++touches;
    } else if (!t.down && f.inStroke) {
        endStroke(f, false);
    }
    // Exact comparison is meant: a finger counts as still only when its true position repeats
    // unchanged, so the first frame at a new place is not yet part of a hold.
    const bool stillSinceLast = f.prevDown && t.down && t.x == f.prevX && t.y == f.prevY;
    if (slot >= 0) {
        const Report& r = reports[slot];
        f.matched = true;
        // lastSlot survives frames without a match, so a finger that returns on the other pointer
        // after a gap also counts as a swap.
        if (f.lastSlot >= 0 && f.lastSlot != slot) ++swaps;
        f.lastSlot = slot;
        // Only the first press of a stroke is timed; one in the touch-down frame gives 0.
        if (r.state == 2 && !f.pressed) {
            f.pressed = true;
            press.push_back(frame - f.strokeStart);
        }
        errors.push_back(std::hypot(r.x - t.x, r.y - t.y));
        if (options.screenWidthMm > 0.0) errorsMm.push_back(mm(r.x - t.x, r.y - t.y));
    }
    // A hold needs the same pointer throughout. A change of pointer, a move or an unmatched frame
    // ends it, so the jitter never mixes two pointers' positions.
    if (slot >= 0 && stillSinceLast && (f.holdSlot < 0 || f.holdSlot == slot)) {
        const Report& r = reports[slot];
        f.holdSlot = slot;
        ++f.holdLength;
        // With settle at 15, the 16th still frame is the first one measured, leaving the output
        // time to come to rest.
        if (f.holdLength > settle) {
            f.holdX.push_back(r.x);
            f.holdY.push_back(r.y);
            held.push_back(std::hypot(r.x - t.x, r.y - t.y));
            if (options.screenWidthMm > 0.0) heldMm.push_back(mm(r.x - t.x, r.y - t.y));
        }
    } else {
        endHold(f);
    }
    // Stored after the stillness test, which needs the previous frame's values, and also while the
    // finger is up, so that a landing does not look still.
    f.prevDown = t.down;
    f.prevX = t.x;
    f.prevY = t.y;
}

// Each output pointer's release after a lift and its reports of no finger.
void AccuracySummary::followSlots(const Report (&reports)[2], const int (&bestFor)[2],
                                  const bool (&isGhost)[2]) {
    for (int s = 0; s < 2; ++s) {
        SlotState& slot = slots[s];
        const bool matched = bestFor[s] >= 0;
        bool tail = false;
        if (slot.watching) {
            // The wait ends when the pointer goes silent or is matched to a finger again. A lift
            // in frame 50 with reports lasting through frame 52 gives a release of 3 frames.
            if (!reports[s].active || matched) {
                release.push_back(frame - slot.liftFrame);
                slot.watching = false;
            } else {
                // Reports that linger after a lift are covered by the release time, so they are
                // kept out of the false touches.
                tail = true;
            }
        }
        const bool isFalse = reports[s].active && !matched && !isGhost[s] && !tail;
        if (isFalse) {
            ++falseFrames;
            // Counts runs, while falseFrames counts their length: five stray frames in a row make
            // one false touch and five false frames.
            if (!slot.inFalseRun) ++falseTouches;
        }
        slot.inFalseRun = isFalse;
    }
}

void AccuracySummary::endStroke(FingerState& f, bool atEnd) {
    f.inStroke = false;
    // A stroke that never matched counts as missed only, not also as never pressed.
    if (!f.matched) {
        ++missed;
    } else if (!f.pressed) {
        ++neverPressed;
    }
    // At the end of the capture the finger has not lifted, so no release is awaited; a watch
    // started here would be counted as not released.
    if (!atEnd && f.lastSlot >= 0) {
        slots[f.lastSlot].watching = true;
        slots[f.lastSlot].liftFrame = frame;
    }
    endHold(f);
}

// Jitter is the scatter about the hold's own mean, so a constant offset from the true position
// adds nothing. The mean needs the whole hold, which is why positions are buffered until now.
// Reports at x = 0.50 and 0.52 with equal y lie 0.01 from their mean and give an rms of 0.01.
void AccuracySummary::endHold(FingerState& f) {
    if (!f.holdX.empty()) {
        double mx = 0.0, my = 0.0;
        for (std::size_t k = 0; k < f.holdX.size(); ++k) {
            mx += f.holdX[k];
            my += f.holdY[k];
        }
        mx /= f.holdX.size();
        my /= f.holdY.size();
        for (std::size_t k = 0; k < f.holdX.size(); ++k) {
            const double dx = f.holdX[k] - mx;
            const double dy = f.holdY[k] - my;
            const double d = std::hypot(dx, dy);
            // The sums run across all holds, so each measured frame weighs the same and a long
            // hold counts more than a short one.
            jitterSum += d * d;
            jitterMax = std::max(jitterMax, d);
            if (options.screenWidthMm > 0.0) {
                const double dm = mm(dx, dy);
                jitterSumMm += dm * dm;
                jitterMaxMm = std::max(jitterMaxMm, dm);
            }
            ++jitterCount;
        }
    }
    // Clearing makes a second call harmless, as happens on a lift, where both endStroke() and the
    // hold test call this. A holdSlot of -1 lets either pointer start the next hold.
    f.holdX.clear();
    f.holdY.clear();
    f.holdSlot = -1;
    f.holdLength = 0;
}

SummaryFigures AccuracySummary::figures() const {
    // Works on a copy, so the figures can be read midway and frames added afterwards. Closing the
    // open strokes adds their misses, missing presses and unfinished holds, and must come before
    // any total is read.
    AccuracySummary done = *this;
    for (FingerState& f : done.fingers)
        if (f.inStroke) done.endStroke(f, true);
    for (const SlotState& slot : done.slots)
        if (slot.watching) ++done.notReleased;
    SummaryFigures out;
    out.frames = done.frame;
    out.error = Spread::of(done.errors);
    out.errorMm = Spread::of(done.errorsMm);
    out.heldError = Spread::of(done.held);
    out.heldErrorMm = Spread::of(done.heldMm);
    out.heldFrames = done.jitterCount;
    if (done.jitterCount > 0) {
        out.jitterRms = std::sqrt(done.jitterSum / done.jitterCount);
        out.jitterRmsMm = std::sqrt(done.jitterSumMm / done.jitterCount);
    }
    out.jitterMax = done.jitterMax;
    out.jitterMaxMm = done.jitterMaxMm;
    out.touches = done.touches;
    out.missed = done.missed;
    out.neverPressed = done.neverPressed;
    out.pressFrames = Spread::of(done.press);
    out.releaseFrames = Spread::of(done.release);
    out.notReleased = done.notReleased;
    out.falseTouches = done.falseTouches;
    out.falseFrames = done.falseFrames;
    out.identitySwaps = done.swaps;
    out.twoFingerFrames = done.twoFinger;
    out.ghostFrames = done.ghost;
    return out;
}

std::string AccuracySummary::format(const SummaryFigures& f, const CaptureHeader& h, int senseMode,
                                    const SummaryOptions& options,
                                    const CalibrationOutcome* calibration) {
    const bool withMm = options.screenWidthMm > 0.0 && options.screenHeightMm > 0.0;
    const double rate = h.rateHz;
    // Converts frames to time, for example 3 frames at 120 Hz to 25 ms. Without a rate the text is
    // empty, so no time is shown from an assumed rate.
    auto ms = [rate](double frames) {
        return rate > 0.0 ? " (" + fixed(frames * 1000.0 / rate, 0) + " ms)" : std::string();
    };
    std::string out;
    std::string title = h.source.empty() ? "capture" : h.source;
    out += title + "\n";
    out += std::to_string(f.frames) + " frames";
    if (rate > 0.0) out += " (" + fixed(f.frames / rate, 1) + " s at " + fixed(rate, 0) + " Hz)";
    out += ", sense mode " + std::to_string(senseMode);
    if (h.hasLayout) out += ", layout " + h.layout.describe();
    out += "\n\n";
    const std::size_t label = 24;
    // Callers always pass the millimetre text; it is dropped here when the screen size is not
    // known. Trailing blanks from the padding are then stripped.
    auto row = [&](const std::string& name, const std::string& screen,
                   const std::string& millimetres) {
        std::string line = "  " + pad(name, label) + pad(screen, 14);
        if (withMm) line += millimetres;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    };
    auto spreadRows = [&](const std::string& name, const Spread& s, const Spread& sMm) {
        if (s.count == 0) {
            row(name, "-", "-");
            return;
        }
        row(name + " mean", fixed(s.mean, 4), fixed(sMm.mean, 2));
        row("  95th percentile", fixed(s.p95, 4), fixed(sMm.p95, 2));
        row("  max", fixed(s.max, 4), fixed(sMm.max, 2));
    };
    row("", "screen units",
        withMm ? "mm (" + fixed(options.screenWidthMm, 0) + " x " +
                     fixed(options.screenHeightMm, 0) + ")"
               : "");
    spreadRows("position error", f.error, f.errorMm);
    spreadRows("held error", f.heldError, f.heldErrorMm);
    if (f.heldFrames > 0) {
        row("held jitter rms", fixed(f.jitterRms, 4), fixed(f.jitterRmsMm, 2));
        row("  max", fixed(f.jitterMax, 4), fixed(f.jitterMaxMm, 2));
    } else {
        row("held jitter", "-", "-");
    }
    out += "\n";
    auto latency = [&](const std::string& name, const Spread& s) {
        if (s.count == 0) {
            out += "  " + pad(name, label) + "-\n";
            return;
        }
        out += "  " + pad(name, label) + "mean " + fixed(s.mean, 1) + " frames" + ms(s.mean) +
               ", max " + fixed(s.max, 0) + " frames" + ms(s.max) + "\n";
    };
    out += "  " + pad("touches", label) + std::to_string(f.touches) + ", " +
           std::to_string(f.missed) + " missed, " + std::to_string(f.neverPressed) +
           " never pressed\n";
    latency("contact to press", f.pressFrames);
    latency("lift to release", f.releaseFrames);
    if (f.notReleased > 0)
        out +=
            "  " + pad("", label) + std::to_string(f.notReleased) + " still reported at the end\n";
    out += "  " + pad("false touches", label) + std::to_string(f.falseTouches) + " (" +
           std::to_string(f.falseFrames) + " frames)\n";
    // Swaps and ghosts need two fingers, so a capture with fewer leaves these rows out.
    if (h.truthFingers >= 2) {
        out += "  " + pad("identity swaps", label) + std::to_string(f.identitySwaps) + "\n";
        out += "  " + pad("ghost frames", label) + std::to_string(f.ghostFrames) + " of " +
               std::to_string(f.twoFingerFrames) + " two-finger frames\n";
    }
    // A null calibration or one that was not requested leaves the whole section out.
    if (calibration && calibration->requested) {
        out += "\n";
        if (!calibration->done) {
            out += "  " + pad("calibration", label) + "not completed\n";
        } else {
            std::string when = "done after frame " + std::to_string(calibration->doneFrame);
            // The +1 turns a frame index into a number of elapsed frames: index 119 at 60 Hz is
            // 2.0 s.
            if (rate > 0.0) when += " (" + fixed((calibration->doneFrame + 1) / rate, 1) + " s)";
            out += "  " + pad("calibration", label) + when + "\n";
            const char* names[3] = {"top-left", "top-right", "bottom-left"};
            for (int i = 0; i < 3; ++i) {
                std::string line = "  " + pad(std::string("  ") + names[i] + " target", label) +
                                   "captured (" + fixed(calibration->sensorA[i], 4) + ", " +
                                   fixed(calibration->sensorB[i], 4) + ")";
                // The layout turns the target's screen position into the sensor coordinates it
                // should have, printed beside the captured ones for comparison.
                if (h.hasLayout) {
                    double a = 0.0, b = 0.0;
                    h.layout.toSensor(calibration->screenX[i], calibration->screenY[i], &a, &b);
                    line += ", true (" + fixed(a, 4) + ", " + fixed(b, 4) + ")";
                }
                out += line + "\n";
            }
        }
    }
    return out;
}

}  // namespace wren::sim
