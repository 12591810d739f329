// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryWideObjects.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A flank may wobble by this fraction of the top with noise and still count
// as falling.
constexpr float kFlankTolerance = 0.05f;

// Where values crosses level between sample inside (at or above it) and
// its neighbour outside, in samples; half a sample beyond inside when the
// neighbour lies past bound (the line's end, or a valley that belongs to the
// next bump) or does not fall below the level.
float Crossing(const float* values, int outside, int inside, int bound, float level) {
    const bool beyond = outside < inside ? outside < bound : outside > bound;
    const float edge = static_cast<float>(inside) + (outside < inside ? -0.5f : 0.5f);
    if (beyond || !(values[outside] < level)) return edge;
    const float share = (level - values[outside]) / (values[inside] - values[outside]);
    return static_cast<float>(outside) + share * static_cast<float>(inside - outside);
}

}  // namespace

void DspHistoryWideObjects::Reset() {
    count = 0;
    nextCount = 0;
    showedWide = false;
    showedHeld = false;
    showedCut = false;
    showedNarrow = false;
    showedTwoTopsT = 0;
    fingersTwoTopsT = 0;
    fingersTwoTopsFrames = 0;
}

bool DspHistoryWideObjects::OnlyNarrowElsewhere() const {
    return otherLine != nullptr && otherLine->showedNarrow && !otherLine->showedWide &&
           !otherLine->showedHeld && !otherLine->showedCut;
}

int DspHistoryWideObjects::GetPalmCount() const {
    int palms = 0;
    const Object* objects = Objects();
    for (int k = 0; k < count; ++k) palms += objects[k].verdict == Verdict::Palm;
    return palms;
}

DspHistoryWideObjects::Shape DspHistoryWideObjects::Measure(const float* values, int from, int to,
                                                            int peak, float topFromSamples) {
    Shape shape = MeasureSpan(values, from, to, peak);
    MeasureWidths(values, from, to, peak, topFromSamples, &shape);
    return shape;
}

DspHistoryWideObjects::Shape DspHistoryWideObjects::MeasureSpan(const float* values, int from,
                                                                int to, int peak) {
    Shape shape;
    // The top of a plateau is its highest noise: the mean of the two highest
    // samples is nearer its level and keeps the flat top's crossings out.
    const float peakValue = values[peak];
    int first = peak;
    while (first > from && values[first - 1] >= 0.5f * peakValue) --first;
    int last = peak;
    while (last < to && values[last + 1] >= 0.5f * peakValue) ++last;
    // The highest of the others, taken in order as a running maximum (a
    // larger one replaces it): on both sides of the peak, without a branch.
    const bool haveSecond = last > first;
    float second = 0.0f;
    if (haveSecond) {
        second = values[first < peak ? first : peak + 1];
        for (int k = first; k < peak; ++k) second = values[k] > second ? values[k] : second;
        for (int k = peak + 1; k <= last; ++k) second = values[k] > second ? values[k] : second;
    }
    const float top = haveSecond ? 0.5f * (peakValue + second) : peakValue;
    shape.top = top;
    const float half = 0.5f * top;
    while (first > from && values[first - 1] >= half) --first;
    while (last < to && values[last + 1] >= half) ++last;
    shape.first = first;
    shape.last = last;
    return shape;
}

void DspHistoryWideObjects::MeasureWidths(const float* values, int from, int to, int peak,
                                          float topFromSamples, Shape* shape) {
    const int first = shape->first;
    const int last = shape->last;
    const float top = shape->top;
    const float half = 0.5f * top;
    shape->leftSamples = Crossing(values, first - 1, first, from, half);
    shape->widthSamples = Crossing(values, last + 1, last, to, half) - shape->leftSamples;
    if (shape->widthSamples < topFromSamples) return;
    const float flat = kFlatLevel * top;
    // Up to kFlatGapSamples samples low in the noise do not end a flat top
    // when one at the level follows (a finger's flanks only fall).
    int left = peak;
    for (int step = FlatStep(values, left, -1, first, flat); step > 0;
         step = FlatStep(values, left, -1, first, flat))
        left -= step;
    int right = peak;
    for (int step = FlatStep(values, right, 1, last, flat); step > 0;
         step = FlatStep(values, right, 1, last, flat))
        right += step;
    shape->flatSamples =
        Crossing(values, right + 1, right, to, flat) - Crossing(values, left - 1, left, from, flat);
    const float shoulder = kShoulderLevel * top;
    while (left > first && values[left - 1] >= shoulder) --left;
    while (right < last && values[right + 1] >= shoulder) ++right;
    shape->shoulderSamples = Crossing(values, right + 1, right, to, shoulder) -
                             Crossing(values, left - 1, left, from, shoulder);
}

void DspHistoryWideObjects::Remove(float* values, int n, float minWidthSamples, float minHeight,
                                   float decideHeight) {
    if (!(minWidthSamples > 0.0f)) return;
    nextCount = 0;
    showedWide = false;
    showedHeld = false;
    showedCut = false;
    showedNarrow = false;
    if (fingersTwoTopsFrames > 0 && --fingersTwoTopsFrames == 0) fingersTwoTopsT = 0;
    showedTwoTopsT = fingersTwoTopsT;
    int i = 0;
    while ((i = NextAbove(values, i, n, minHeight)) < n) {
        // The bump that starts rising here: walk up to its top and on while
        // the values stay at half the top seen so far or more, up to a
        // valley below kValleyShare of the tops on both sides of it (a
        // finger beside a palm is a bump of its own).
        int peak = i;
        int last = i;
        int low = -1;  // lowest sample since the top
        int next = -1;
        while (last + 1 < n) {
            const float v = values[last + 1];
            if (v < 0.5f * values[peak]) break;
            if (low >= 0 && values[low] < kValleyShare * values[peak] &&
                values[low] < kValleyShare * v) {
                next = low;
                last = low - 1;
                break;
            }
            ++last;
            if (v > values[peak]) {
                peak = last;
                low = -1;
            } else if (low < 0 || v < values[low]) {
                low = last;
            }
        }
        // Narrower than a palm cut by the line's end may be, a bump's top
        // is not measured (a finger's, mostly).
        // A bump that continues a palm or a finger needs no widths.
        const int to = next < 0 ? n - 1 : last;
        Shape shape = MeasureSpan(values, i, to, peak);
        shape.cut = shape.first == 0 || shape.last == n - 1;
        const Followed followed = Follow(shape);
        if (!followed.palm && !followed.finger) {
            const float share = shape.cut ? kSliverWidthShare : kCutWidthShare;
            MeasureWidths(values, i, to, peak, share * minWidthSamples, &shape);
        }
        const bool twoTopsWide =
            shape.widthSamples >= minWidthSamples && shape.widthSamples <= 2.0f * minWidthSamples;
        if (!followed.palm && !followed.finger && !shape.cut && twoTopsWide && shape.top > 0.0f) {
            const float middle = shape.leftSamples + 0.5f * shape.widthSamples;
            float radius = kTopRadiusShare * shape.widthSamples;
            if (radius < 1.5f) radius = 1.5f;
            const int from = static_cast<int>(std::ceil(middle - radius));
            const int to = static_cast<int>(std::floor(middle + radius));
            shape.curvature =
                TopCurvature(values, from < 0 ? 0 : from, to > n - 1 ? n - 1 : to, middle) /
                shape.top;
        }
        if (Judge(shape, followed, minWidthSamples, decideHeight)) {
            const float tolerance = kFlankTolerance * values[peak];
            const int from = FlankStart(values, shape.first, tolerance);
            const int to = FlankEnd(values, n, shape.last, tolerance);
            for (int k = from; k <= to; ++k) values[k] = 0.0f;
            i = to + 1;
        } else if (next >= 0) {
            i = next;
        } else {
            // On past the rest of its flank, which is no bump of its own.
            const int end = shape.last > last ? shape.last : last;
            i = FlankEnd(values, n, end, kFlankTolerance * values[peak]) + 1;
        }
    }
    lastBuffer ^= 1;
    count = nextCount;
    if (count == 0) {
        fingersTwoTopsT = 0;
        fingersTwoTopsFrames = 0;
    }
}

int DspHistoryWideObjects::NextAbovePlain(const float* values, int i, int n, float level) {
    while (i < n && !(values[i] > level)) ++i;
    return i;
}

int DspHistoryWideObjects::NextAbove(const float* values, int i, int n, float level) {
#if defined(__SSE2__)
    // Most of a line lies below the level: four samples a compare. A NaN
    // compares false, so it is passed over as the plain loop passes it.
    const __m128 floor = _mm_set1_ps(level);
    for (; i + 4 <= n; i += 4) {
        const int above = _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(values + i), floor));
        if (above != 0) return i + __builtin_ctz(static_cast<unsigned>(above));
    }
#endif
    return NextAbovePlain(values, i, n, level);
}

DspHistoryWideObjects::Followed DspHistoryWideObjects::Follow(const Shape& shape) const {
    Followed followed;
    const Object* objects = Objects();
    for (int k = 0; k < count; ++k) {
        const Object& o = objects[k];
        if (o.last + kFollowSamples < shape.first || o.first - kFollowSamples > shape.last)
            continue;
        followed.palm = followed.palm || o.verdict == Verdict::Palm;
        followed.finger = followed.finger || o.verdict == Verdict::Finger;
        if (o.verdict == Verdict::Waiting && followed.waiting == nullptr) followed.waiting = &o;
    }
    return followed;
}

bool DspHistoryWideObjects::Judge(const Shape& shape, const Followed& followed,
                                  float minWidthSamples, float decideHeight) {
    const bool palm = followed.palm;
    const bool finger = followed.finger;
    const Object* waiting = followed.waiting;
    Object object;
    if (waiting != nullptr) object = *waiting;
    object.first = shape.first;
    object.last = shape.last;
    // Cut by the line's end, a bump shows only part of its width; what is
    // left of a palm is still flat nearly all over.
    const float share = shape.widthSamples > 0.0f ? shape.flatSamples / shape.widthSamples : 0.0f;
    // Less of it shows when the object lies over the screen's edge: then the
    // other line's wide object vouches for it (or the other line's silence,
    // in the frame in which it lands: that line is read a frame late). A
    // cut bump the other line holds off on its shoulders alone vouches for
    // a flat one here: a palm landing in the corner.
    const bool flatSliver = share >= kSliverFlatShare;
    const bool vouched = shape.cut && otherLine != nullptr &&
                         (otherLine->showedWide || otherLine->ShowedNothing() ||
                          (otherLine->showedHeld && flatSliver)) &&
                         shape.widthSamples >= kSliverWidthShare * minWidthSamples;
    const bool sliver = vouched && flatSliver;
    const bool wide = shape.cut ? (shape.widthSamples >= kCutWidthShare * minWidthSamples &&
                                   share >= kCutFlatShare) ||
                                      sliver
                                : shape.widthSamples >= minWidthSamples;
    const bool counts = shape.top >= decideHeight;
    // A palm that meets a finger hides it: the two lines cannot tell which
    // of the merged bump's samples are the finger's.
    if (palm) {
        object.verdict = Verdict::Palm;
    } else if (finger) {
        object.verdict = Verdict::Finger;
    } else if (counts) {
        object.frames += 1;
        if (wide) object.flatShareSum += share;
        if (wide && !shape.cut && shape.widthSamples <= 2.0f * minWidthSamples) {
            object.topFrames += 1;
            object.curvatureSum += shape.curvature;
            object.curvatureSquares += shape.curvature * shape.curvature;
            const float t = TopCurvatureT(object);
            if (t > showedTwoTopsT) showedTwoTopsT = t;
        }
        // Two fingers side by side are wide on one line only; a palm shows
        // on the other line too, wide, or cut by its end.
        if (OnlyNarrowElsewhere()) {
            object.narrowElsewhere += 1;
            object.narrowRun += 1;
        } else {
            object.narrowRun = 0;
        }
        if (object.frames >= kDecisionFrames)
            object.verdict = Decide(object, shape, minWidthSamples);
    }
    if (nextCount < kMaxObjects) Next()[nextCount++] = object;
    // Held off while waiting only when square-shouldered too (a finger
    // landing, low and noisy, may measure wide for a frame, but its shoulder
    // stays narrower) and tall enough to count (else noise, or a touch
    // still landing).
    // A vouched-for cut bump is held off by its shoulders alone: the flat
    // top of what little shows of a palm is too few samples to be measured
    // while it lands, low in the noise.
    const bool square = shape.shoulderSamples >= kHoldShoulderShare * shape.widthSamples;
    const bool removed = object.verdict == Verdict::Palm ||
                         (object.verdict == Verdict::Waiting && (wide || vouched) && square &&
                          counts && object.narrowRun < kReleaseFrames);
    if (counts) {
        // A bump that continues a finger is not measured: its span tells
        // whether it may be wide (a palm landing on it, say).
        const bool spansWide = static_cast<float>(shape.last - shape.first + 1) >= minWidthSamples;
        if (object.verdict == Verdict::Palm || wide || (finger && spansWide)) {
            showedWide = true;
        } else if (removed) {
            showedHeld = true;
        } else if (shape.cut) {
            showedCut = true;
        } else {
            showedNarrow = true;
        }
    }
    return removed;
}

int DspHistoryWideObjects::FlatStep(const float* values, int from, int direction, int bound,
                                    float flat) {
    for (int step = 1; step <= kFlatGapSamples + 1; ++step) {
        const int k = from + direction * step;
        if (direction < 0 ? k < bound : k > bound) return 0;
        if (values[k] >= flat) return step;
    }
    return 0;
}

int DspHistoryWideObjects::FlankStart(const float* values, int first, float tolerance) {
    int k = first;
    while (k > 0 && values[k - 1] > 0.0f && values[k - 1] <= values[k] + tolerance) --k;
    // Stopped by a rise: the valley's bottom is shared with the bump beyond
    // and stays with it.
    if (k > 0 && k < first && values[k - 1] > values[k] + tolerance) ++k;
    return k;
}

int DspHistoryWideObjects::FlankEnd(const float* values, int n, int last, float tolerance) {
    int k = last;
    while (k < n - 1 && values[k + 1] > 0.0f && values[k + 1] <= values[k] + tolerance) ++k;
    if (k < n - 1 && k > last && values[k + 1] > values[k] + tolerance) --k;
    return k;
}

DspHistoryWideObjects::Verdict DspHistoryWideObjects::Decide(const Object& object,
                                                             const Shape& shape,
                                                             float minWidthSamples) {
    const float mean = object.flatShareSum / static_cast<float>(object.frames);
    const bool flat = mean >= kFlatShare;
    const bool elsewhere = 2 * object.narrowElsewhere <= object.frames;
    // What a bump judged a finger showed of two tops stays shown: the
    // other line may still be judging its side of them.
    const float own = TopCurvatureT(object);
    if (!flat || !elsewhere) {
        KeepFingersTwoTops(own);
        return Verdict::Finger;
    }
    // Wide on both lines: two tops on both lines are two fingers landing
    // diagonally; a flat top on either is a palm.
    const bool both = otherLine != nullptr && otherLine->showedTwoTopsT > 0.0f &&
                      object.topFrames >= 3 && !shape.cut &&
                      shape.widthSamples <= 2.0f * minWidthSamples;
    if (!both) return Verdict::Palm;
    const float t = own + otherLine->showedTwoTopsT;
    if (t >= kTwoTopsT) {
        KeepFingersTwoTops(own);
        return Verdict::Finger;
    }
    if (t >= kFlatTopT && object.frames < kMaxDecisionFrames) return Verdict::Waiting;
    return Verdict::Palm;
}

float DspHistoryWideObjects::TopCurvatureT(const Object& object) {
    if (object.topFrames < 3) return 0.0f;
    const float frames = static_cast<float>(object.topFrames);
    const float mean = object.curvatureSum / frames;
    // The spread's floor keeps a noise-free top's t finite and its sign.
    constexpr float kSpreadFloor = 1e-6f;
    float spread = (object.curvatureSquares - frames * mean * mean) / (frames - 1.0f);
    if (spread < kSpreadFloor) spread = kSpreadFloor;
    return (mean - kTwoTopsCurvature) / std::sqrt(spread / frames);
}

float DspHistoryWideObjects::TopCurvature(const float* values, int from, int to, float centre) {
    // Normal equations of y = a + b u + c u^2, u = index - centre; c by
    // Cramer's rule. In double: the sums of u^4 and the determinant lose
    // too much in float.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    double t0 = 0.0, t1 = 0.0, t2 = 0.0;
    for (int i = from; i <= to; ++i) {
        const double u = static_cast<double>(i) - static_cast<double>(centre);
        const double uu = u * u;
        const double y = static_cast<double>(values[i]);
        s0 += 1.0;
        s1 += u;
        s2 += uu;
        s3 += uu * u;
        s4 += uu * uu;
        t0 += y;
        t1 += u * y;
        t2 += uu * y;
    }
    if (to - from < 2) return 0.0f;
    const double det =
        s0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s3 * s2) + s2 * (s1 * s3 - s2 * s2);
    if (!(std::fabs(det) > 1e-9)) return 0.0f;
    const double c = s0 * (s2 * t2 - t1 * s3) - s1 * (s1 * t2 - t1 * s2) + t0 * (s1 * s3 - s2 * s2);
    return static_cast<float>(c / det);
}

void DspHistoryWideObjects::KeepFingersTwoTops(float t) {
    if (!(t > 0.0f)) return;
    if (t > fingersTwoTopsT) fingersTwoTopsT = t;
    fingersTwoTopsFrames = kMaxDecisionFrames;
}
