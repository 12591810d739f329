// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryDeadSamples.h"

#include <algorithm>
#include <cmath>

#include "PortableMath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float DspHistoryDeadSamples::logCurvature = DspHistoryDeadSamples::kStartCurvature;
int DspHistoryDeadSamples::curvatureSteps = 0;

namespace {

// The repair's logarithms and exponentials, the same to the bit on every
// target.
using wren::detail::portableExp;
using wren::detail::portableLog;

// One sample of TrackStillness, in the plain form.
void StillnessStep(int reading, int value, std::int16_t* last, std::int16_t* frames, int touch,
                   DspHistoryDeadSamples::StillnessPass* pass) {
    constexpr int kLimit = DspHistoryDeadSamples::kStillFrames;
    constexpr int kLargest = DspHistoryDeadSamples::kLargestChange;
    const int counted = *frames;
    const int next = reading == *last ? counted + (counted < kLimit ? 1 : 0) : 0;
    *frames = static_cast<std::int16_t>(next);
    pass->still += next >= kLimit ? 1 : 0;
    const int change = reading - *last;
    const int size = change < 0 ? -change : change;
    if (value < touch && value > -touch) {
        pass->changes += size < kLargest ? size : kLargest;
        pass->counted += 1;
    }
    *last = static_cast<std::int16_t>(reading);
    constexpr int kHighest = DspHistoryDeadSamples::kHighestLimit;
    const int high = value < kHighest ? value : kHighest;
    pass->highest = high > pass->highest ? high : pass->highest;
}

}  // namespace

DspHistoryDeadSamples::StillnessPass DspHistoryDeadSamples::TrackStillnessPlain(
    const int* samples, const int* lineValues, std::int16_t* readings, std::int16_t* frames, int n,
    int touch) {
    StillnessPass pass;
    for (int i = 0; i < n; ++i)
        StillnessStep(samples[i] & 255, lineValues[i], readings + i, frames + i, touch, &pass);
    return pass;
}

DspHistoryDeadSamples::StillnessPass DspHistoryDeadSamples::TrackStillness(const int* samples,
                                                                           const int* lineValues,
                                                                           std::int16_t* readings,
                                                                           std::int16_t* frames,
                                                                           int n, int touch) {
#if defined(__SSE2__)
    // Eight samples a step in 16-bit lanes: the readings, their frames and
    // changes fit, and so do the lanes' sums (n / 8 steps of at most
    // kLargestChange each). The values above the baselines are compared
    // in 32 bits and packed with saturation for the highest, which is why
    // it stops at kHighestLimit.
    const __m128i zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(255);
    const __m128i limit = _mm_set1_epi16(kStillFrames);
    const __m128i belowLimit = _mm_set1_epi16(kStillFrames - 1);
    const __m128i largest = _mm_set1_epi16(kLargestChange);
    const __m128i quietFloor = _mm_set1_epi32(-touch);
    const __m128i quietCeiling = _mm_set1_epi32(touch);
    __m128i still = zero;
    __m128i sum = zero;
    __m128i counted = zero;
    __m128i top = zero;
    const int blocks = n / 8 * 8;
    for (int i = 0; i < blocks; i += 8) {
        const __m128i* sampleBlock = reinterpret_cast<const __m128i*>(samples + i);
        const __m128i* valueBlock = reinterpret_cast<const __m128i*>(lineValues + i);
        __m128i* readingBlock = reinterpret_cast<__m128i*>(readings + i);
        __m128i* frameBlock = reinterpret_cast<__m128i*>(frames + i);
        const __m128i reading =
            _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(sampleBlock), byteMask),
                            _mm_and_si128(_mm_loadu_si128(sampleBlock + 1), byteMask));
        const __m128i last = _mm_loadu_si128(readingBlock);
        const __m128i count = _mm_loadu_si128(frameBlock);
        // All ones where the frames still count: subtracting adds one.
        const __m128i counting = _mm_cmplt_epi16(count, limit);
        const __m128i next =
            _mm_and_si128(_mm_sub_epi16(count, counting), _mm_cmpeq_epi16(reading, last));
        _mm_storeu_si128(frameBlock, next);
        still = _mm_sub_epi16(still, _mm_cmpgt_epi16(next, belowLimit));
        const __m128i change = _mm_sub_epi16(reading, last);
        const __m128i size = _mm_max_epi16(change, _mm_sub_epi16(zero, change));
        const __m128i lowValues = _mm_loadu_si128(valueBlock);
        const __m128i highValues = _mm_loadu_si128(valueBlock + 1);
        const __m128i lowQuiet = _mm_and_si128(_mm_cmpgt_epi32(lowValues, quietFloor),
                                               _mm_cmplt_epi32(lowValues, quietCeiling));
        const __m128i highQuiet = _mm_and_si128(_mm_cmpgt_epi32(highValues, quietFloor),
                                                _mm_cmplt_epi32(highValues, quietCeiling));
        const __m128i quiet = _mm_packs_epi32(lowQuiet, highQuiet);
        sum = _mm_add_epi16(sum, _mm_and_si128(_mm_min_epi16(size, largest), quiet));
        counted = _mm_sub_epi16(counted, quiet);
        _mm_storeu_si128(readingBlock, reading);
        top = _mm_max_epi16(top, _mm_packs_epi32(lowValues, highValues));
    }
    const __m128i ones = _mm_set1_epi16(1);
    auto total = [&](__m128i lanes) {
        __m128i pairs = _mm_madd_epi16(lanes, ones);
        pairs = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
        pairs = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtsi128_si32(pairs);
    };
    top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
    top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
    top = _mm_max_epi16(top, _mm_shufflelo_epi16(top, _MM_SHUFFLE(2, 3, 0, 1)));
    StillnessPass pass;
    pass.still = total(still);
    pass.changes = total(sum);
    pass.counted = total(counted);
    pass.highest = static_cast<std::int16_t>(_mm_cvtsi128_si32(top) & 0xffff);
    for (int i = blocks; i < n; ++i)
        StillnessStep(samples[i] & 255, lineValues[i], readings + i, frames + i, touch, &pass);
    return pass;
#else
    return TrackStillnessPlain(samples, lineValues, readings, frames, n, touch);
#endif
}

bool DspHistoryDeadSamples::AnyNonZeroPlain(const int* values, int first, int last) {
    int seen = 0;
    for (int i = first; i <= last; ++i) seen |= values[i];
    return seen != 0;
}

bool DspHistoryDeadSamples::AnyNonZero(const int* values, int first, int last) {
#if defined(__SSE2__)
    if (last - first < 3) return AnyNonZeroPlain(values, first, last);
    // Four a step; the last four end at last (a value seen twice changes
    // nothing).
    __m128i seen = _mm_setzero_si128();
    for (int i = first; i + 3 <= last; i += 4)
        seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)));
    seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + last - 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(seen, _mm_setzero_si128())) != 0xffff;
#else
    return AnyNonZeroPlain(values, first, last);
#endif
}

int DspHistoryDeadSamples::LowBesideTouchPlain(const int* lineValues, int first, int last,
                                               int touch, int* found) {
    int count = 0;
    for (int i = first; i <= last; ++i) {
        const int left = lineValues[i - 1];
        const int right = lineValues[i + 1];
        const int low = left < right ? left : right;
        const int high = left < right ? right : left;
        if (high >= touch && lineValues[i] <= low) found[count++] = i;
    }
    return count;
}

int DspHistoryDeadSamples::LowBesideTouch(const int* lineValues, int first, int last, int touch,
                                          int* found) {
#if defined(__SSE2__)
    if (last - first < 3) return LowBesideTouchPlain(lineValues, first, last, touch, found);
    // Most samples lie above a neighbour or away from the touch: four
    // samples a compare, the few found listed from the mask. The last four
    // end at last, without the samples already screened.
    const __m128i belowTouch = _mm_set1_epi32(touch - 1);
    auto screen = [lineValues, belowTouch](int i) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineValues + i - 1));
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineValues + i));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineValues + i + 1));
        const __m128i touched =
            _mm_or_si128(_mm_cmpgt_epi32(left, belowTouch), _mm_cmpgt_epi32(right, belowTouch));
        const __m128i aboveLow =
            _mm_or_si128(_mm_cmpgt_epi32(here, left), _mm_cmpgt_epi32(here, right));
        return static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(aboveLow, touched))));
    };
    int count = 0;
    int i = first;
    for (; i + 3 <= last; i += 4) {
        for (unsigned lanes = screen(i); lanes != 0; lanes &= lanes - 1)
            found[count++] = i + __builtin_ctz(lanes);
    }
    if (i <= last) {
        const int from = last - 3;
        const unsigned fresh = ~((1u << (i - from)) - 1);
        for (unsigned lanes = screen(from) & fresh; lanes != 0; lanes &= lanes - 1)
            found[count++] = from + __builtin_ctz(lanes);
    }
    return count;
#else
    return LowBesideTouchPlain(lineValues, first, last, touch, found);
#endif
}

void DspHistoryDeadSamples::Track(const int* samples, const int* lineValues, int n, bool inBurst) {
    if (!primed) {
        // The first frame: every reading is new (no reading is -1).
        for (int i = 0; i < n; ++i) lastReading[i] = -1;
    }
    const StillnessPass pass =
        TrackStillness(samples, lineValues, lastReading, stillFrames, n, touchCounts);
    stillSamples = pass.still;
    if (primed) LearnNoise(pass.changes, pass.counted);
    if (suspectSamples > 0) AgeSuspects(n);
    primed = true;
    // Nothing touches the line: nothing to judge a response by (the
    // touch's counts lie far below kHighestLimit).
    if (pass.highest < touchCounts || inBurst) return;
    // Only a sample beside one at touchCounts or more is judged.
    int touchedFirst = 0;
    while (lineValues[touchedFirst] < touchCounts) ++touchedFirst;
    int touchedLast = n - 1;
    while (lineValues[touchedLast] < touchCounts) --touchedLast;
    // The ends have one neighbour only: a finger beside the end of the line
    // falls off towards it, so they are judged by the stuck rule alone.
    const int first = touchedFirst > 1 ? touchedFirst - 1 : 1;
    const int last = touchedLast < n - 2 ? touchedLast + 1 : n - 2;
    if (deadCount == 0 && !AnyNonZero(evidence, first, last)) {
        // Nothing dead and no evidence held: the doubt of a live sample
        // above the lower of its neighbours takes nothing back, so only
        // those at or below it are judged (the same verdicts, fewer steps).
        int found[kMaxPixels];
        const int count = LowBesideTouch(lineValues, first, last, touchCounts, found);
        for (int k = 0; k < count; ++k) {
            if (JudgeResponse(lineValues, n, found[k])) ++deadCount;
        }
        return;
    }
    for (int i = first; i <= last; ++i) {
        const int left = lineValues[i - 1];
        const int right = lineValues[i + 1];
        if (left < touchCounts && right < touchCounts) continue;
        // A live sample above the lower of its neighbours is no evidence
        // (JudgeResponse's verdict, in integers and without the call: both
        // of its rules for a live sample want it at or below that).
        const int low = left < right ? left : right;
        // Unless the lower neighbour is in the noise and evidence is held:
        // a dead sample lifted above it by the noise is then no evidence
        // either way (JudgeResponse).
        const bool lowInTheNoise = low < flankCounts && evidence[i] > 0;
        if (!dead[i] && !(lineValues[i] <= low) && !lowInTheNoise) {
            const int high = left < right ? right : left;
            if (!(low < flankCounts && high < 2 * touchCounts)) Doubt(i);
            continue;
        }
        if (JudgeResponse(lineValues, n, i)) deadCount += dead[i] ? 1 : -1;
    }
}

bool DspHistoryDeadSamples::JudgeResponse(const int* lineValues, int n, int i) {
    const int left = lineValues[i - 1];
    const int right = lineValues[i + 1];
    const int low = left < right ? left : right;
    const int high = left < right ? right : left;
    // Beside a narrow finger the far neighbour is at the noise: a stronger
    // touch is needed there for a verdict.
    if (high < touchCounts || (low < flankCounts && high < 2 * touchCounts)) return false;
    const int value = lineValues[i];
    if (!dead[i] && low < flankCounts && curvatureSteps < kTrustedSteps && value <= low)
        SuspectUntrusted(lineValues, n, i, left > right ? -1 : 1);
    const float mean = 0.5f * static_cast<float>(left + right);
    // A live sample lies between its neighbours, or, in the valley between
    // two fingers, not that far below them; a dead one is clearly below both.
    // Beside a narrow finger the far neighbour is in the noise and says
    // little: a live flank reads about what the pulse extrapolated from the
    // two samples on the peak's side gives, once the curvature is the
    // pulse's (until then the mean rule, which is slow there).
    const bool narrow =
        low < flankCounts && curvatureSteps >= kTrustedSteps && logCurvature < kNarrowCurvature;
    // In the valley between two fingers a neighbour lies on the flank of
    // a finger beyond it (the sample beyond the neighbour reads clearly
    // more): a live sample there reads about what the flanks extrapolated
    // towards it from those sides add up to, which may be far below the
    // neighbours' mean. (A pair that falls away from the sample crosses a
    // peak to reach it: only an exact curvature would extrapolate it.)
    bool valley = false;
    float expected = 0.0f;
    for (int side = -1; side <= 1; side += 2) {
        const int far = i + 2 * side;
        if (far < 0 || far >= n || !(lineValues[far] > lineValues[i + side] + flankCounts))
            continue;
        valley = true;
        if (lineValues[i + side] >= flankCounts)
            expected += FlankFromPeakSide(lineValues, n, i, side);
    }
    if (!valley && narrow) expected = FlankFromPeakSide(lineValues, n, i, left > right ? -1 : 1);
    const float reading = static_cast<float>(value);
    bool against = false;
    if (narrow || valley) {
        // A dead sample reads the noise, as the far neighbour does: it
        // reads below it as often as not, a flank of a few counts hardly
        // ever (which keeps a curvature learnt from another pulse from
        // condemning a live flank).
        // In a valley a dead sample loses a touch's worth and reads clearly
        // below both neighbours, as under a finger.
        const int lost = valley ? touchCounts : flankCounts;
        const int below = valley ? low - belowCounts : low + 1;
        const bool farBelow =
            reading < kDeadRatio * expected && reading < expected - static_cast<float>(lost);
        // Far below the flank but not below the far neighbour: the noise
        // lifts a dead sample above that as often as not, and a live flank
        // reads that low hardly ever: neither evidence nor doubt (a doubt
        // here made the verdict wait for a run of frames in which the noise
        // kept the far neighbour up, tens of frames into the touch).
        if (!dead[i] && !valley && farBelow && !(value < below)) return false;
        against = dead[i] ? reading > kLiveRatio * expected : farBelow && value < below;
    } else {
        // A flank a few counts high that reads a few counts low is the
        // baseline's error, not a dead sample: what a dead one loses is
        // a touch's worth at least.
        const bool farBelow =
            reading < kDeadRatio * mean && mean - reading >= static_cast<float>(touchCounts);
        // The same where the lower neighbour is in the noise: a dead sample
        // reads below it less often than not.
        if (!dead[i] && low < flankCounts && farBelow && !(value < low - belowCounts)) return false;
        against = dead[i] ? reading > kLiveRatio * mean : farBelow && value < low - belowCounts;
    }
    // A stuck neighbour's value is no evidence.
    if (!against || IsStuck(i - 1, n) || IsStuck(i + 1, n)) {
        Doubt(i);
        return false;
    }
    // Coming back to life needs no more than a quiet line's frames: a
    // verdict of dead that the noise gave is undone soon.
    if (++evidence[i] < (dead[i] ? kDeadFrames : deadFrames)) {
        // Half the evidence a verdict needs: a live flank in the noise
        // gains a frame of it now and then, and is not suspect for that.
        if (!dead[i] && 2 * evidence[i] >= deadFrames) Suspect(i);
        return false;
    }
    dead[i] = !dead[i];
    evidence[i] = 0;
    return true;
}

void DspHistoryDeadSamples::SuspectUntrusted(const int* lineValues, int n, int i, int side) {
    // Until the curvature is trusted the judge cannot tell a dead flank
    // beside a narrow finger from a live one in the noise. The pulse's three
    // samples from this one over the peak's tell some: their curvature is
    // the pulse's, and no pulse is narrower than kMinCurvature. A live flank
    // at the noise lies beside a pulse centred towards it, whose sample
    // beyond the peak is low too; a dead one beside a pulse centred on its
    // neighbour, whose sample beyond the peak reads as much as the flank
    // should. (Values under a count are taken as one.)
    const int near = i + side;
    const int far = i + 2 * side;
    if (far < 0 || far >= n) return;
    const double value = lineValues[i] > 1 ? lineValues[i] : 1;
    const double beyond = lineValues[far] > 1 ? lineValues[far] : 1;
    const double curvature = portableLog(value) + portableLog(beyond) -
                             2.0 * portableLog(static_cast<double>(lineValues[near]));
    if (curvature < kMinCurvature) Suspect(i);
}

void DspHistoryDeadSamples::AgeSuspects(int n) {
    for (int i = 0; i < n; ++i) {
        if (suspectFrames[i] == 0) continue;
        if (--suspectFrames[i] == 0) --suspectSamples;
    }
}

void DspHistoryDeadSamples::LearnNoise(int changes, int counted) {
    // The change of a reading from one frame to the next has twice the
    // noise's variance, so its mean magnitude is 2 sigma / sqrt(pi). A
    // touched sample changes with the touch (landing, moving) and is left
    // out; a wrap or a step counts kLargestChange at most.
    if (counted > 0) {
        if (static_cast<float>(noiseFrames) < kNoiseFrames) ++noiseFrames;
        const float mean = static_cast<float>(changes) / static_cast<float>(counted);
        meanChange += (mean - meanChange) / static_cast<float>(noiseFrames);
        noiseCounts = 0.886227f * meanChange;  // sqrt(pi) / 2
    }
    const float scale = noiseCounts > kQuietNoise ? noiseCounts / kQuietNoise : 1.0f;
    // A quiet line keeps its scale, and so its counts, frame after frame.
    if (scale == countsScale) return;
    countsScale = scale;
    touchCounts = static_cast<int>(std::lround(scale * kTouchCounts));
    flankCounts = static_cast<int>(std::lround(scale * kFlankCounts));
    belowCounts = static_cast<int>(std::lround(scale * kBelowCounts));
    const int frames = static_cast<int>(std::lround(scale * scale * kDeadFrames));
    deadFrames = frames < kMostDeadFrames ? frames : kMostDeadFrames;
}

float DspHistoryDeadSamples::FlankFromPeakSide(const int* lineValues, int n, int i,
                                               int side) const {
    const int near = i + side;
    const int far = i + 2 * side;
    if (far < 0 || far >= n || !Live(near, n) || !Live(far, n)) return 0.0f;
    if (!(lineValues[near] > 0 && lineValues[far] > 0)) return 0.0f;
    // ln v[i] = 2 ln v[near] - ln v[far] + c on a Gaussian.
    const double logValue = 2.0 * portableLog(static_cast<double>(lineValues[near])) -
                            portableLog(static_cast<double>(lineValues[far])) +
                            static_cast<double>(logCurvature);
    return static_cast<float>(portableExp(logValue));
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
    if (stillSamples == 0 && deadCount == 0) {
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
    if (n < 3) return;
    int top = 1;
    for (int i = 2; i < n - 1; ++i)
        if (values[i] > values[top]) top = i;
    if (!(values[top] > 2.0f * kLogFloor)) return;
    // Any three samples of a Gaussian give its curvature; of the triples
    // around the top the one whose logs are least noisy (the noise of a value
    // v adds about 1/v^2 to its log's) is taken. A narrow pulse between two
    // samples has no triple at the top with all three clear of the noise,
    // and its curvature is the one the repair beside it needs most.
    double best = kLearnVariance;
    int centre = -1;
    for (int k = top - 1; k <= top + 1; ++k) {
        if (!Usable(values, n, k - 1) || !Usable(values, n, k) || !Usable(values, n, k + 1))
            continue;
        const double a = values[k - 1];
        const double b = values[k];
        const double c = values[k + 1];
        // An outer sample is weighed at no more than the pulse so far
        // learnt puts there: one in the noise, taken only when the noise
        // lifts it, would teach a pulse far too wide.
        const double bend = portableExp(static_cast<double>(logCurvature));
        const double outerA = std::min(a, b * b / c * bend);
        const double outerC = std::min(c, b * b / a * bend);
        const double variance = 1.0 / (outerA * outerA) + 4.0 / (b * b) + 1.0 / (outerC * outerC);
        if (variance < best) {
            best = variance;
            centre = k;
        }
    }
    if (centre < 0) return;
    const double curvature = portableLog(static_cast<double>(values[centre - 1])) +
                             portableLog(static_cast<double>(values[centre + 1])) -
                             2.0 * portableLog(static_cast<double>(values[centre]));
    if (!(curvature >= kMinCurvature && curvature <= kMaxCurvature)) return;
    // A plain mean of the first steps, then an exponential one: the start
    // value is a guess, and the repair beside a narrow pulse waits for the
    // learnt one.
    if (curvatureSteps < kSettledSteps) ++curvatureSteps;
    logCurvature += static_cast<float>((curvature - logCurvature) / curvatureSteps);
}

float DspHistoryDeadSamples::Interpolate(const float* values, int n, int i) const {
    // The log of a Gaussian has the same second difference c everywhere, so
    // three rules give ln v[i]: from both neighbours,
    //   (ln v[i-1] + ln v[i+1] - c) / 2,
    // or from the two on one side, 2 ln v[i-1] - ln v[i-2] + c (and its
    // mirror). Beside a narrow pulse the far neighbour lies in the noise
    // and only the rule from the peak's side is well posed; under a pulse
    // the centred rule is. Each rule's variance (the noise of a value v
    // adds about 1/v^2 to its log's, that of the learnt c its own share) weighs
    // it: the estimate is their inverse-variance mean.
    double weights = 0.0;
    double weightedLogs = 0.0;
    auto add = [&](double logEstimate, double variance) {
        weights += 1.0 / variance;
        weightedLogs += logEstimate / variance;
    };
    const double c = static_cast<double>(logCurvature);
    const bool leftUsable = Usable(values, n, i - 1);
    const bool rightUsable = Usable(values, n, i + 1);
    if (leftUsable && rightUsable) {
        const double a = values[i - 1];
        const double b = values[i + 1];
        const double centred = (portableLog(a) + portableLog(b) - c) / 2.0;
        // Both neighbours clear of the noise, or a pulse wide enough that
        // they are whenever the sample is under it: the centred rule alone,
        // whose noise is half theirs (the one-sided rules double it).
        if ((a >= kFlankCounts && b >= kFlankCounts) || !(logCurvature < kNarrowCurvature))
            return static_cast<float>(portableExp(centred));
        add(centred, (1.0 / (a * a) + 1.0 / (b * b)) / 4.0 + kCurvatureVariance / 4.0);
    }
    // The one-sided rules serve a narrow pulse's flank, beside which the far
    // neighbour lies in the noise.
    if (logCurvature < kNarrowCurvature) {
        if (leftUsable && Usable(values, n, i - 2)) {
            const double a = values[i - 1];
            const double b = values[i - 2];
            add(2.0 * portableLog(a) - portableLog(b) + c,
                4.0 / (a * a) + 1.0 / (b * b) + kCurvatureVariance);
        }
        if (rightUsable && Usable(values, n, i + 2)) {
            const double a = values[i + 1];
            const double b = values[i + 2];
            add(2.0 * portableLog(a) - portableLog(b) + c,
                4.0 / (a * a) + 1.0 / (b * b) + kCurvatureVariance);
        }
    }
    if (weights > 0.0) return static_cast<float>(portableExp(weightedLogs / weights));
    const bool twoLive = i >= 1 && i <= n - 2 && Live(i - 1, n) && Live(i + 1, n);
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

bool DspHistoryDeadSamples::Usable(const float* values, int n, int k) const {
    return k >= 0 && k < n && values[k] > kPairFloor && Live(k, n);
}

void DspHistoryDeadSamples::Reset() {
    for (int i = 0; i < kMaxPixels; ++i) {
        lastReading[i] = 0;
        stillFrames[i] = 0;
        evidence[i] = 0;
        dead[i] = false;
        repaired[i] = 0.0f;
        repairedBefore[i] = false;
        suspectFrames[i] = 0;
    }
    suspectSamples = 0;
    primed = false;
    stillSamples = 0;
    deadCount = 0;
    anyRepaired = false;
    meanChange = 0.0f;
    noiseFrames = 0;
    noiseCounts = 0.0f;
    touchCounts = kTouchCounts;
    flankCounts = kFlankCounts;
    belowCounts = kBelowCounts;
    deadFrames = kDeadFrames;
    countsScale = 1.0f;
}
