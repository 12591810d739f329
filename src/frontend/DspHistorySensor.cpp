// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistorySensor.h"

#include <cstddef>

#include "VectorClones.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// StepWithin's plain form for the pixels from..to - 1; the pixels it lists
// are appended to others[listed...]. Returns the new count.
int StepRange(DspHistorySensor* pixels, int from, int to, const int* samples, int watch, int* steps,
              int* values, int* others, int listed) {
    for (int i = from; i < to; ++i) {
        DspHistorySensor& pixel = pixels[i];
        const int reading = samples[i] & 255;
        // SymDiff of two bytes: the sum is positive, so the mask is the
        // remainder.
        const int r = (reading - pixel.GetLastReading() + 256) & 255;
        const int step = r <= 126 ? r : r - 256;
        steps[i] = step;
        if (step <= watch && step >= -watch) {
            values[i] = pixel.TakeStepAndRead(reading, step);
        } else {
            others[listed++] = i;
        }
    }
    return listed;
}

}  // namespace

int DspHistorySensor::StepWithinPlain(DspHistorySensor* pixels, int n, const int* samples,
                                      int watch, int* steps, int* values, int* others) {
    return StepRange(pixels, 0, n, samples, watch, steps, values, others, 0);
}

WREN_VECTOR_CLONES
int DspHistorySensor::StepWithin(DspHistorySensor* pixels, int n, const int* samples, int watch,
                                 int* steps, int* values, int* others) {
#if defined(__SSE2__)
    static_assert(offsetof(DspHistorySensor, lastReading) == 0 &&
                      offsetof(DspHistorySensor, runningValue) == 4 &&
                      offsetof(DspHistorySensor, baseline) == 8 &&
                      offsetof(DspHistorySensor, baselineValid) == 12 &&
                      offsetof(DspHistorySensor, periodSum) == 16 &&
                      offsetof(DspHistorySensor, periodCount) == 24 &&
                      offsetof(DspHistorySensor, firstSamplePending) == 28,
                  "StepWithin reads the hot state as two 16-byte blocks");
    // Four pixels a step, their first blocks turned into lanes of readings,
    // running values, baselines and flags and back. A step is within watch
    // exactly as the plain test has it once watch is limited to -1..129
    // (steps lie in -129..126). Where the new running value, or it less the
    // baseline (the reading), lies outside -2^30..2^30 - 1 as the lanes
    // compute them, the plain step may saturate where the lanes wrap: those
    // four pixels take the plain step. Inside, neither wrapped: a running
    // value that wraps lands within a step of the int range's far end, and a
    // reading that wraps, from a running value inside, more than 2^30 from
    // zero.
    const int limited = watch < -1 ? -1 : watch > 129 ? 129 : watch;
    const __m128i zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(255);
    const __m128i wrap = _mm_set1_epi32(129);
    const __m128i above = _mm_set1_epi32(limited);
    const __m128i below = _mm_set1_epi32(-limited);
    const __m128i nearLimit = _mm_set1_epi32(1 << 30);
    const __m128i ones = _mm_set1_epi64x(1);
    auto lanes = [](__m128i v) { return _mm_castsi128_pd(v); };
    auto block = [](DspHistorySensor& pixel, int offset) {
        return reinterpret_cast<__m128i*>(reinterpret_cast<char*>(&pixel) + offset);
    };
    int listed = 0;
    // One step of the four pixels from i on, of which the first `done` took
    // theirs already (the line's last four, overlapping the whole steps
    // before: those keep their state, step and reading).
    auto stepFour = [&](int i, int done) __attribute__((always_inline)) {
        DspHistorySensor* p = pixels + i;
        const __m128i x0 = _mm_loadu_si128(block(p[0], 0));
        const __m128i x1 = _mm_loadu_si128(block(p[1], 0));
        const __m128i x2 = _mm_loadu_si128(block(p[2], 0));
        const __m128i x3 = _mm_loadu_si128(block(p[3], 0));
        const __m128i lr01 = _mm_unpacklo_epi32(x0, x1);  // last 0, 1, running 0, 1
        const __m128i lr23 = _mm_unpacklo_epi32(x2, x3);
        const __m128i bv01 = _mm_unpackhi_epi32(x0, x1);  // baseline 0, 1, flag 0, 1
        const __m128i bv23 = _mm_unpackhi_epi32(x2, x3);
        const __m128i last = _mm_unpacklo_epi64(lr01, lr23);
        const __m128i running = _mm_unpackhi_epi64(lr01, lr23);
        const __m128i base = _mm_unpacklo_epi64(bv01, bv23);
        const __m128i valid = _mm_unpackhi_epi64(bv01, bv23);
        const __m128i reading =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)), byteMask);
        const __m128i step = _mm_sub_epi32(
            _mm_and_si128(_mm_add_epi32(_mm_sub_epi32(reading, last), wrap), byteMask), wrap);
        const __m128i outside =
            _mm_or_si128(_mm_cmpgt_epi32(step, above), _mm_cmplt_epi32(step, below));
        const __m128i next = _mm_add_epi32(running, step);
        const __m128i aboveBase = _mm_sub_epi32(next, base);
        // The sign of x + 2^30 is set for x outside -2^30..2^30 - 1.
        const __m128i far =
            _mm_or_si128(_mm_add_epi32(next, nearLimit), _mm_add_epi32(aboveBase, nearLimit));
        const int fresh = 15 & ~((1 << done) - 1);
        if ((_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(outside, far))) & fresh) != 0) {
            listed =
                StepRange(pixels, i + done, i + 4, samples, watch, steps, values, others, listed);
            return;
        }
        // The flag is the lane's low byte; the padding above it is not read.
        const __m128i value =
            _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(valid, byteMask), zero), aboveBase);
        __m128i* stepBlock = reinterpret_cast<__m128i*>(steps + i);
        __m128i* valueBlock = reinterpret_cast<__m128i*>(values + i);
        if (done == 0) {
            _mm_storeu_si128(stepBlock, step);
            _mm_storeu_si128(valueBlock, value);
        } else {
            const __m128i keep = _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(done));
            auto merged = [keep](__m128i kept, __m128i taken) {
                return _mm_or_si128(_mm_and_si128(keep, kept), _mm_andnot_si128(keep, taken));
            };
            _mm_storeu_si128(stepBlock, merged(_mm_loadu_si128(stepBlock), step));
            _mm_storeu_si128(valueBlock, merged(_mm_loadu_si128(valueBlock), value));
        }
        const __m128i rn01 = _mm_unpacklo_epi32(reading, next);  // reading 0, next 0, 1, 1
        const __m128i rn23 = _mm_unpackhi_epi32(reading, next);
        const __m128i first[4] = {_mm_castpd_si128(_mm_shuffle_pd(lanes(rn01), lanes(x0), 2)),
                                  _mm_castpd_si128(_mm_shuffle_pd(lanes(rn01), lanes(x1), 3)),
                                  _mm_castpd_si128(_mm_shuffle_pd(lanes(rn23), lanes(x2), 2)),
                                  _mm_castpd_si128(_mm_shuffle_pd(lanes(rn23), lanes(x3), 3))};
        // The second blocks: the sum gains the running value, widened, and
        // the count gains one, added to the 64 bits it opens (it is never
        // -1, so nothing carries into the flag and padding above it).
        const __m128i sign = _mm_srai_epi32(next, 31);
        const __m128i wide01 = _mm_unpacklo_epi32(next, sign);
        const __m128i wide23 = _mm_unpackhi_epi32(next, sign);
        const __m128i add[4] = {_mm_unpacklo_epi64(wide01, ones), _mm_unpackhi_epi64(wide01, ones),
                                _mm_unpacklo_epi64(wide23, ones), _mm_unpackhi_epi64(wide23, ones)};
        for (int k = done; k < 4; ++k) {
            _mm_storeu_si128(block(p[k], 0), first[k]);
            __m128i* period = block(p[k], 16);
            _mm_storeu_si128(period, _mm_add_epi64(_mm_loadu_si128(period), add[k]));
        }
    };
    const int groups = n / 4 * 4;
    for (int i = 0; i < groups; i += 4) stepFour(i, 0);
    if (groups == n) return listed;
    if (n < 4) return StepRange(pixels, 0, n, samples, watch, steps, values, others, 0);
    stepFour(n - 4, groups - (n - 4));
    return listed;
#else
    return StepWithinPlain(pixels, n, samples, watch, steps, values, others);
#endif
}
