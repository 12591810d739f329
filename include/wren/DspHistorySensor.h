// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <climits>
#include <cstdint>

// Background tracker for one pixel (one sample position of a sensor line).
//
// The 8-bit reading is followed as a running value: the sum of frame-to-frame
// differences taken through the 8-bit wrap, counted from 0 at the first sample
// after a clear. Every slow poll closes a period and stores the period's mean
// running value in a ring of the last 30 means; the smallest of them is the
// baseline, and Read() gives the running value above it.
//
// States: first sample pending (after construction or Clear), collecting
// without a baseline (fewer than 2 means; reads 0), collecting with a baseline.
class alignas(16) DspHistorySensor {
  public:
    static constexpr int kRingSize = 40;         // slots of the ring of period means
    static constexpr int kRingCapacity = 30;     // means kept, about a minute of polls
    static constexpr int kEntriesNeeded = 1;     // the baseline needs more means than this
    static constexpr int kMaxStep = 120;         // larger frame-to-frame jumps mean a broken frame
    static constexpr int kMinPeriodSamples = 5;  // a period with fewer samples adds no mean

    DspHistorySensor() = default;

    // Takes one reading (0..255). The first reading after a clear only sets the
    // starting point. False when the reading lies more than 120 away from the
    // previous one (through the wrap); the pixel is then left unchanged.
    // Inline: it runs for every pixel of every frame.
    bool Collect1(int reading) {
        if (firstSamplePending) {
            // The starting point of the running value; it joins the period sum
            // only from the next reading on.
            firstSamplePending = false;
            runningValue = 0;
            lastReading = reading;
            return true;
        }
        // SymDiff of equal readings is 0, so no test for them is needed.
        const int step = SymDiff(reading, lastReading);
        if (step > kMaxStep || step < -kMaxStep) return false;
        lastReading = reading;
        // A pixel that keeps rising for ~18 million frames (two days at 120
        // a frame) would overflow the running value: it stops at the int
        // range instead, and the baseline catches up with it.
        if (__builtin_add_overflow(runningValue, step, &runningValue))
            runningValue = step > 0 ? INT_MAX : INT_MIN;
        periodSum += runningValue;
        periodCount += 1;
        return true;
    }
    // Wrap-aware difference a - b of two 8-bit readings (only their low 8 bits
    // count): in -129..126, so a step from 250 to 4 is +10.
    static int SymDiff(int a, int b) {
        // Written without relying on the sign of a remainder or of a masked negative.
        const int r = ((a & 255) - (b & 255) + 256) % 256;
        // The split at 126 (not 127) is deliberate: a difference of 127 reads
        // as -129, beyond the accepted step either way.
        return r <= 126 ? r : r - 256;
    }
    // Closes the period: stores its mean when it holds at least 5 samples,
    // keeping the newest 30 means, and rebuilds the baseline from them.
    void Update();
    // Running value above the baseline, in raw reading units; 0 without a baseline.
    // Computed in 64 bits and limited to the int range, so a saturated
    // running value far from the baseline still reads defined.
    int Read() const {
        if (!baselineValid) return 0;
        const std::int64_t above = static_cast<std::int64_t>(runningValue) - baseline;
        return static_cast<int>(above > INT_MAX ? INT_MAX : above < INT_MIN ? INT_MIN : above);
    }
    // Restarts the pixel: first sample pending, no means, no baseline.
    void Clear();

    // Hooks of the robust options (DspHistoryOptions); the default chain
    // never calls them.
    //
    // Takes reading as the new reference without counting the jump to it: the
    // running value and the baseline stay, as if the baseline had moved by
    // the jump. Ignored while the first sample is pending.
    void TakeAsOffset(int reading) {
        if (!firstSamplePending) lastReading = reading;
    }
    // Moves the running value by delta counts, and with it the last `frames`
    // samples of the period (all of them when it holds fewer): an offset the
    // pixel took by mistake is undone as if it had never been taken. The
    // running value stops at the int range.
    void ShiftRecent(int delta, int frames) {
        if (__builtin_add_overflow(runningValue, delta, &runningValue))
            runningValue = delta > 0 ? INT_MAX : INT_MIN;
        const int moved = frames < periodCount ? frames : periodCount;
        periodSum += static_cast<std::int64_t>(delta) * moved;
    }
    // Closes the period like Update() but stores no mean: the baseline is
    // rebuilt from the means already kept.
    void UpdateKeepingMeans();
    // Restarts the baseline at the current running value: the ring holds just
    // that value (twice, so the baseline is valid at once) and the period
    // starts again. Ignored while the first sample is pending.
    void Reseed();
    // Lowers the baseline to the running value when that is below it (used
    // right after Reseed while a finger leaves). Ignored without a baseline.
    void LowerBaselineTo(int value);
    // Collect1 of a reading whose step from the last one (SymDiff) the
    // caller has measured and accepted: the same result (the running value
    // stops at the int range too), without the second difference. Only
    // while no first sample is pending.
    void TakeStep(int reading, int step) {
        lastReading = reading;
        if (__builtin_add_overflow(runningValue, step, &runningValue))
            runningValue = step > 0 ? INT_MAX : INT_MIN;
        periodSum += runningValue;
        periodCount += 1;
    }
    // TakeStep, then Read(): the robust path's step of every pixel in
    // every frame, with the same results.
    int TakeStepAndRead(int reading, int step) {
        TakeStep(reading, step);
        if (!baselineValid) return 0;
        int above = 0;
        // Beyond int's range only when both lie near its ends: Read()'s limits.
        if (__builtin_sub_overflow(runningValue, baseline, &above))
            above = runningValue > baseline ? INT_MAX : INT_MIN;
        return above;
    }
    // The robust path's pass over a line of n pixels: every pixel whose step
    // from its last reading to samples[i] & 255 (SymDiff) lies within
    // +-watch takes it as TakeStepAndRead does and writes its reading to
    // values[i]; the others are left as they are and listed in others, in
    // ascending order. Writes every pixel's step to steps[i]; returns how
    // many pixels it listed. No pixel may have its first sample pending.
    // StepWithin takes four pixels a step where the machine can;
    // StepWithinPlain is what it must give.
    static int StepWithin(DspHistorySensor* pixels, int n, const int* samples, int watch,
                          int* steps, int* values, int* others);
    static int StepWithinPlain(DspHistorySensor* pixels, int n, const int* samples, int watch,
                               int* steps, int* values, int* others);
    // Mean running value of the period so far; 0 when it holds no sample.
    int PeriodMean() const {
        return periodCount > 0 ? static_cast<int>(periodSum / periodCount) : 0;
    }
    // The same mean in 1/256 counts (truncated), for changes smaller than a
    // count; 0 when the period holds no sample.
    std::int64_t PeriodMeanQ8() const {
        return periodCount > 0 ? periodSum * 256 / periodCount : 0;
    }
    // Moves every stored mean, and so the baseline, by delta counts (the
    // background under the pixel moved by that much); each stays within the
    // int range.
    void ShiftMeans(int delta);
    int GetLastReading() const { return lastReading; }

    // Inspection.
    bool IsFirstSamplePending() const { return firstSamplePending; }
    int GetRunningValue() const { return runningValue; }
    int GetPeriodCount() const { return periodCount; }
    bool IsBaselineValid() const { return baselineValid; }
    std::int64_t GetPeriodSum() const { return periodSum; }
    int GetBaseline() const { return baseline; }
    int GetEntries() const { return entriesInUse; }
    // The k-th stored mean counted from the oldest, k in 0..GetEntries() - 1.
    int GetMean(int k) const { return means[(oldestPosition + k) % kRingSize]; }

  private:
    // Starts a new period and rebuilds the baseline from the stored means.
    void ClosePeriod();

    // The state every frame changes comes first, in two 16-byte blocks that
    // StepWithin loads and stores whole: the reading, the running value, the
    // baseline and its flag; then the period's sum, count and the
    // first-sample flag (each flag a byte before three of padding).
    int lastReading = 0;   // previous raw reading, 0..255
    int runningValue = 0;  // reading followed through wraps, raw units
    int baseline = 0;      // smallest stored mean, raw units; 0 without one
    bool baselineValid = false;
    // 64-bit so that a long period (many frames between two slow polls) cannot
    // overflow; the mean itself always fits in 32 bits.
    std::int64_t periodSum = 0;
    int periodCount = 0;
    bool firstSamplePending = true;
    int means[kRingSize] = {};
    int writePosition = 0;   // ring slot of the next mean
    int oldestPosition = 0;  // ring slot of the oldest mean in use
    int entriesInUse = 0;    // 0..kRingCapacity
};
