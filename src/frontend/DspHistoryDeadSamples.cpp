// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryDeadSamples.h"

#include <cmath>

void DspHistoryDeadSamples::Track(const int* samples, const int* lineValues, int n) {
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
    // The ends have one neighbour only: a finger beside the end of the line
    // falls off towards it, so they are judged by the stuck rule alone.
    for (int i = 1; i < n - 1; ++i) JudgeResponse(lineValues, n, i);
}

void DspHistoryDeadSamples::JudgeResponse(const int* lineValues, int n, int i) {
    const int left = lineValues[i - 1];
    const int right = lineValues[i + 1];
    const int low = left < right ? left : right;
    const int high = left < right ? right : left;
    if (high < kTouchCounts || low < kFlankCounts || IsStuck(i - 1, n) || IsStuck(i + 1, n)) return;
    const float mean = 0.5f * static_cast<float>(left + right);
    const float value = static_cast<float>(lineValues[i]);
    const bool against = dead[i] ? value > kLiveRatio * mean : value < kDeadRatio * mean;
    if (!against) {
        evidence[i] = 0;
        return;
    }
    if (++evidence[i] < kDeadFrames) return;
    dead[i] = !dead[i];
    evidence[i] = 0;
}

bool DspHistoryDeadSamples::IsStuck(int i, int n) const {
    if (i < 0 || i >= n || Moved(i)) return false;
    // A whole quiet line (no noise, nothing touched) is not stuck.
    return (i > 0 && Moved(i - 1)) || (i < n - 1 && Moved(i + 1));
}

bool DspHistoryDeadSamples::IsFaulty(int i, int n) const {
    return i >= 0 && i < n && (dead[i] || IsStuck(i, n));
}

void DspHistoryDeadSamples::Repair(float* values, int n) const {
    for (int i = 0; i < n; ++i) {
        if (IsFaulty(i, n)) values[i] = Interpolate(values, n, i);
    }
}

float DspHistoryDeadSamples::Interpolate(const float* values, int n, int i) const {
    const bool fourLive = i >= 2 && i <= n - 3 && Live(i - 2, n) && Live(i - 1, n) &&
                          Live(i + 1, n) && Live(i + 2, n);
    if (fourLive) {
        const bool aboveNoise = values[i - 2] > kLogFloor && values[i - 1] > kLogFloor &&
                                values[i + 1] > kLogFloor && values[i + 2] > kLogFloor;
        if (aboveNoise) {
            const double logOuter = std::log(static_cast<double>(values[i - 2])) +
                                    std::log(static_cast<double>(values[i + 2]));
            const double logInner = std::log(static_cast<double>(values[i - 1])) +
                                    std::log(static_cast<double>(values[i + 1]));
            return static_cast<float>(std::exp((4.0 * logInner - logOuter) / 6.0));
        }
        const double outer = static_cast<double>(values[i - 2]) + values[i + 2];
        const double inner = static_cast<double>(values[i - 1]) + values[i + 1];
        return static_cast<float>((4.0 * inner - outer) / 6.0);
    }
    // The nearest live sample on each side; one side alone at the ends.
    int left = i - 1;
    while (left >= 0 && !Live(left, n)) --left;
    int right = i + 1;
    while (right < n && !Live(right, n)) ++right;
    if (left >= 0 && right < n) return 0.5f * (values[left] + values[right]);
    if (left >= 0) return values[left];
    if (right < n) return values[right];
    return values[i];
}

void DspHistoryDeadSamples::Reset() {
    for (int i = 0; i < kMaxPixels; ++i) {
        lastReading[i] = 0;
        stillFrames[i] = 0;
        evidence[i] = 0;
        dead[i] = false;
    }
    primed = false;
}
