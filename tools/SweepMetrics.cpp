// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "SweepMetrics.h"

#include <cmath>
#include <sstream>
#include <tuple>

namespace wren::tools {

// Turns the output records of one replay into contact figures, carries a combination's figures
// between processes as text, and picks the best combination. Reports are gathered per pointer
// while its state is above 0, and the run is judged as a whole when the state drops or finish() is
// called. The sums go on over all runs of both pointers.
void ContactStats::add(const dspOutData& out) {
    const float xs[2] = {out.x1, out.x2};
    const float ys[2] = {out.y1, out.y2};
    const int states[2] = {out.state1, out.state2};
    for (int k = 0; k < 2; ++k) {
        if (states[k] > 0) {
            runX[k].push_back(xs[k]);
            runY[k].push_back(ys[k]);
        } else if (!runX[k].empty()) {
            closeRun(k);
        }
    }
}

void ContactStats::finish() {
    for (int k = 0; k < 2; ++k)
        if (!runX[k].empty()) closeRun(k);
}

void ContactStats::closeRun(int slot) {
    const std::vector<double>& x = runX[slot];
    const std::vector<double>& y = runY[slot];
    const int n = static_cast<int>(x.size());
    // 5 frames are still short, 6 are a contact; the jitter below needs 30.
    if (n <= kShortFrames) {
        ++shortRuns;
    } else {
        ++longRuns;
    }
    if (n >= kJitterFrames) {
        const int h = kJitterHalfWindow;
        // Leaves out the ends, where the window would reach outside the run: 30 reports give the
        // positions 4 to 25, so 22 distances.
        for (int i = h; i < n - h; ++i) {
            double mx = 0.0;
            double my = 0.0;
            for (int j = i - h; j <= i + h; ++j) {
                mx += x[j];
                my += y[j];
            }
            mx /= 2 * h + 1;
            my /= 2 * h + 1;
            squareSum += (x[i] - mx) * (x[i] - mx) + (y[i] - my) * (y[i] - my);
            ++squareCount;
        }
    }
    // An empty run is what marks the pointer as up.
    runX[slot].clear();
    runY[slot].clear();
}

double ContactStats::heldJitter() const {
    return squareCount > 0 ? std::sqrt(squareSum / static_cast<double>(squareCount)) : 0.0;
}

std::string SweepFigures::serialise() const {
    std::ostringstream out;
    // 17 significant digits bring a double back exactly.
    out.precision(17);
    out << (ok ? 1 : 0) << ' ' << (truth ? 1 : 0) << ' ' << errorMean << ' ' << missed << ' '
        << falseTouches << ' ' << latencyMs << ' ' << contacts << ' ' << shortContacts << ' '
        << heldJitter << '\n';
    return out.str();
}

bool SweepFigures::parse(const std::string& text, SweepFigures* figures) {
    std::istringstream in(text);
    int ok = 0;
    int truth = 0;
    SweepFigures f;
    in >> ok >> truth >> f.errorMean >> f.missed >> f.falseTouches >> f.latencyMs >> f.contacts >>
        f.shortContacts >> f.heldJitter;
    // A missing or malformed number fails the whole line, and *figures stays as it was.
    if (!in) return false;
    f.ok = ok != 0;
    f.truth = truth != 0;
    *figures = f;
    return true;
}

int bestCombination(const std::vector<SweepFigures>& figures) {
    int best = -1;
    auto key = [](const SweepFigures& f) {
        if (f.truth) {
            // As -1, an unmeasured latency would win; this puts it last.
            const double latency = f.latencyMs < 0 ? 1e18 : f.latencyMs;
            return std::make_tuple(static_cast<double>(f.missed + f.falseTouches), f.errorMean,
                                   latency);
        }
        // The smaller key wins, so contacts are negated to favour more of them.
        return std::make_tuple(static_cast<double>(f.shortContacts), f.heldJitter,
                               -static_cast<double>(f.contacts));
    };
    for (int i = 0; i < static_cast<int>(figures.size()); ++i) {
        if (!figures[i].ok) continue;
        // On a tie the earlier combination stays.
        if (best < 0 || key(figures[i]) < key(figures[best])) best = i;
    }
    return best;
}

}  // namespace wren::tools
