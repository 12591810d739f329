// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryDeadSamples.h"

#include <cmath>

void DspHistoryDeadSamples::Track(const int* samples, int n) {
    for (int i = 0; i < n; ++i) {
        const int reading = samples[i] & 255;
        if (primed && reading == lastReading[i]) {
            if (stillFrames[i] < kStillFrames) ++stillFrames[i];
        } else {
            stillFrames[i] = 0;
        }
        lastReading[i] = reading;
    }
    primed = true;
}

bool DspHistoryDeadSamples::IsDead(int i, int n) const {
    if (i < 0 || i >= n || Moved(i)) return false;
    // A whole quiet line (no noise, nothing touched) is not dead.
    return (i > 0 && Moved(i - 1)) || (i < n - 1 && Moved(i + 1));
}

void DspHistoryDeadSamples::Repair(float* values, int n) const {
    for (int i = 0; i < n; ++i) {
        if (IsDead(i, n)) values[i] = Interpolate(values, n, i);
    }
}

float DspHistoryDeadSamples::Interpolate(const float* values, int n, int i) const {
    const bool fourLive =
        i >= 2 && i <= n - 3 && Moved(i - 2) && Moved(i - 1) && Moved(i + 1) && Moved(i + 2);
    if (fourLive) {
        const double outer = static_cast<double>(values[i - 2]) + values[i + 2];
        const double inner = static_cast<double>(values[i - 1]) + values[i + 1];
        const bool aboveNoise = values[i - 2] > kLogFloor && values[i - 1] > kLogFloor &&
                                values[i + 1] > kLogFloor && values[i + 2] > kLogFloor;
        if (aboveNoise) {
            const double logOuter = std::log(static_cast<double>(values[i - 2])) +
                                    std::log(static_cast<double>(values[i + 2]));
            const double logInner = std::log(static_cast<double>(values[i - 1])) +
                                    std::log(static_cast<double>(values[i + 1]));
            return static_cast<float>(std::exp((4.0 * logInner - logOuter) / 6.0));
        }
        return static_cast<float>((4.0 * inner - outer) / 6.0);
    }
    // The nearest live sample on each side; one side alone at the ends.
    int left = i - 1;
    while (left >= 0 && !Moved(left)) --left;
    int right = i + 1;
    while (right < n && !Moved(right)) ++right;
    if (left >= 0 && right < n) return 0.5f * (values[left] + values[right]);
    if (left >= 0) return values[left];
    if (right < n) return values[right];
    return values[i];
}

void DspHistoryDeadSamples::Reset() {
    for (int i = 0; i < kMaxPixels; ++i) {
        lastReading[i] = 0;
        stillFrames[i] = 0;
    }
    primed = false;
}
