// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistorySensor.h"

void DspHistorySensor::Update() {
    while (entriesInUse >= kRingCapacity) {
        oldestPosition = (oldestPosition + 1) % kRingSize;
        --entriesInUse;
    }
    if (entriesInUse < kRingCapacity && periodCount >= kMinPeriodSamples) {
        // Integer division truncates toward zero, also for negative sums.
        means[writePosition] = static_cast<int>(periodSum / periodCount);
        writePosition = (writePosition + 1) % kRingSize;
        ++entriesInUse;
    }
    ClosePeriod();
}

void DspHistorySensor::UpdateKeepingMeans() {
    ClosePeriod();
}

void DspHistorySensor::ClosePeriod() {
    periodSum = 0;
    periodCount = 0;
    baselineValid = false;
    baseline = 0;
    if (entriesInUse > kEntriesNeeded) {
        baseline = means[oldestPosition];
        for (int k = 1; k < entriesInUse; ++k) {
            const int mean = means[(oldestPosition + k) % kRingSize];
            if (mean < baseline) baseline = mean;
        }
        baselineValid = true;
    }
}

void DspHistorySensor::Reseed() {
    if (firstSamplePending) return;
    oldestPosition = 0;
    means[0] = runningValue;
    means[1] = runningValue;
    writePosition = 2;
    entriesInUse = 2;
    periodSum = 0;
    periodCount = 0;
    baseline = runningValue;
    baselineValid = true;
}

void DspHistorySensor::LowerBaselineTo(int value) {
    if (!baselineValid || value >= baseline) return;
    baseline = value;
    // The ring holds the baseline too, so the next period close keeps it.
    for (int k = 0; k < entriesInUse; ++k) {
        int& mean = means[(oldestPosition + k) % kRingSize];
        if (mean > value) mean = value;
    }
}

void DspHistorySensor::ShiftMeans(int delta) {
    auto shifted = [delta](int value) {
        const std::int64_t moved = static_cast<std::int64_t>(value) + delta;
        return static_cast<int>(moved > INT_MAX ? INT_MAX : moved < INT_MIN ? INT_MIN : moved);
    };
    for (int k = 0; k < entriesInUse; ++k) {
        int& mean = means[(oldestPosition + k) % kRingSize];
        mean = shifted(mean);
    }
    if (baselineValid) baseline = shifted(baseline);
}

void DspHistorySensor::Clear() {
    firstSamplePending = true;
    lastReading = 0;
    runningValue = 0;
    periodSum = 0;
    periodCount = 0;
    writePosition = 0;
    oldestPosition = 0;
    entriesInUse = 0;
    baselineValid = false;
    baseline = 0;
}
