#include "DspHistorySensor.h"

bool DspHistorySensor::Collect1(int reading) {
    if (firstSamplePending) {
        // The starting point of the running value; it joins the period sum only
        // from the next reading on.
        firstSamplePending = false;
        runningValue = 0;
        lastReading = reading;
        return true;
    }
    const int step = reading == lastReading ? 0 : SymDiff(reading, lastReading);
    if (step > kMaxStep || step < -kMaxStep) return false;
    lastReading = reading;
    runningValue += step;
    periodSum += runningValue;
    periodCount += 1;
    return true;
}

int DspHistorySensor::SymDiff(int a, int b) {
    // Written without relying on the sign of a remainder or of a masked negative.
    const int r = ((a & 255) - (b & 255) + 256) % 256;
    // The split at 126 (not 127) is deliberate: a difference of 127 reads as
    // -129, beyond the accepted step either way.
    return r <= 126 ? r : r - 256;
}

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

int DspHistorySensor::Read() const { return baselineValid ? runningValue - baseline : 0; }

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
