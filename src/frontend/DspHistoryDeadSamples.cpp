// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryDeadSamples.h"

#include <cmath>

float DspHistoryDeadSamples::logCurvature = DspHistoryDeadSamples::kStartCurvature;

void DspHistoryDeadSamples::Track(const int* samples, const int* lineValues, int n) {
    int highest = 0;
    for (int i = 0; i < n; ++i) {
        const int reading = samples[i] & 255;
        if (primed && reading == lastReading[i]) {
            // Counted once, when the sample becomes still.
            if (stillFrames[i] < kStillFrames && ++stillFrames[i] == kStillFrames && !dead[i])
                ++suspects;
        } else {
            if (stillFrames[i] >= kStillFrames && !dead[i]) --suspects;
            stillFrames[i] = 0;
        }
        lastReading[i] = reading;
        if (lineValues[i] > highest) highest = lineValues[i];
    }
    primed = true;
    // Nothing touches the line: nothing to judge a response by.
    if (highest < kTouchCounts) return;
    // The ends have one neighbour only: a finger beside the end of the line
    // falls off towards it, so they are judged by the stuck rule alone.
    for (int i = 1; i < n - 1; ++i) {
        const int left = lineValues[i - 1];
        const int right = lineValues[i + 1];
        if (left < kTouchCounts && right < kTouchCounts) continue;
        // A live sample not below the lower of its neighbours is no evidence
        // (JudgeResponse's verdict, in integers and without the call).
        const int low = left < right ? left : right;
        if (!dead[i] && !(lineValues[i] < low - kBelowCounts)) {
            const int high = left < right ? right : left;
            if (!(low < kFlankCounts && high < 2 * kTouchCounts)) evidence[i] = 0;
            continue;
        }
        if (JudgeResponse(lineValues, n, i) && stillFrames[i] < kStillFrames)
            suspects += dead[i] ? 1 : -1;
    }
}

bool DspHistoryDeadSamples::JudgeResponse(const int* lineValues, int n, int i) {
    const int left = lineValues[i - 1];
    const int right = lineValues[i + 1];
    const int low = left < right ? left : right;
    const int high = left < right ? right : left;
    // Beside a narrow finger the far neighbour is at the noise: a stronger
    // touch is needed there for a verdict.
    if (high < kTouchCounts || (low < kFlankCounts && high < 2 * kTouchCounts)) return false;
    const int value = lineValues[i];
    const float mean = 0.5f * static_cast<float>(left + right);
    // A live sample lies between its neighbours, or, in the valley between
    // two fingers, not that far below them; a dead one is clearly below both.
    const bool against =
        dead[i] ? static_cast<float>(value) > kLiveRatio * mean
                : static_cast<float>(value) < kDeadRatio * mean && value < low - kBelowCounts;
    // A stuck neighbour's value is no evidence.
    if (!against || IsStuck(i - 1, n) || IsStuck(i + 1, n)) {
        evidence[i] = 0;
        return false;
    }
    if (++evidence[i] < kDeadFrames) return false;
    dead[i] = !dead[i];
    evidence[i] = 0;
    return true;
}

bool DspHistoryDeadSamples::IsStuck(int i, int n) const {
    if (i < 0 || i >= n || Moved(i)) return false;
    // A whole quiet line (no noise, nothing touched) is not stuck.
    return (i > 0 && Moved(i - 1)) || (i < n - 1 && Moved(i + 1));
}

bool DspHistoryDeadSamples::IsFaulty(int i, int n) const {
    return i >= 0 && i < n && (dead[i] || IsStuck(i, n));
}

void DspHistoryDeadSamples::Repair(float* values, int n) {
    // The curvature moves slowly; learning it every few frames is enough.
    if (--framesToLearn <= 0) {
        framesToLearn = kLearnEvery;
        LearnCurvature(values, n);
    }
    if (suspects == 0) {
        if (anyRepaired) {
            for (bool& before : repairedBefore) before = false;
            anyRepaired = false;
        }
        return;
    }
    anyRepaired = true;
    for (int i = 0; i < n; ++i) {
        if (!IsFaulty(i, n)) {
            repairedBefore[i] = false;
            continue;
        }
        const float estimate = Interpolate(values, n, i);
        // The estimate carries its neighbours' noise, amplified by the
        // logarithm where they are low: a short mean over frames keeps it
        // from shaking a still finger.
        repaired[i] =
            repairedBefore[i] ? repaired[i] + (estimate - repaired[i]) / kRepairFrames : estimate;
        repairedBefore[i] = true;
        values[i] = repaired[i];
    }
}

void DspHistoryDeadSamples::LearnCurvature(const float* values, int n) {
    int top = 1;
    for (int i = 2; i < n - 1; ++i)
        if (values[i] > values[top]) top = i;
    if (n < 3 || !Live(top - 1, n) || !Live(top, n) || !Live(top + 1, n)) return;
    const float floor = 2.0f * kLogFloor;
    if (!(values[top - 1] > floor && values[top] > floor && values[top + 1] > floor)) return;
    const double curvature = std::log(static_cast<double>(values[top - 1])) +
                             std::log(static_cast<double>(values[top + 1])) -
                             2.0 * std::log(static_cast<double>(values[top]));
    if (!(curvature >= kMinCurvature && curvature <= kMaxCurvature)) return;
    logCurvature +=
        static_cast<float>((curvature - logCurvature) / (kCurvatureFrames / kLearnEvery));
}

float DspHistoryDeadSamples::Interpolate(const float* values, int n, int i) const {
    const bool twoLive = i >= 1 && i <= n - 2 && Live(i - 1, n) && Live(i + 1, n);
    if (twoLive && values[i - 1] > kPairFloor && values[i + 1] > kPairFloor) {
        // The log of a Gaussian has the same second difference everywhere:
        // ln v[i] = (ln v[i-1] + ln v[i+1] - c) / 2.
        const double logs = std::log(static_cast<double>(values[i - 1])) +
                            std::log(static_cast<double>(values[i + 1]));
        return static_cast<float>(std::exp((logs - static_cast<double>(logCurvature)) / 2.0));
    }
    const bool fourLive = i >= 2 && i <= n - 3 && twoLive && Live(i - 2, n) && Live(i + 2, n);
    if (fourLive) {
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
        repaired[i] = 0.0f;
        repairedBefore[i] = false;
    }
    primed = false;
    suspects = 0;
    anyRepaired = false;
}
