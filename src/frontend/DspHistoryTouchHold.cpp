// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryTouchHold.h"

void DspHistoryTouchHold::Mark(DspHistorySensor* pixels, int n, const DspPeak& primary,
                               const DspPeak& secondary, float touchLevel, int* lineValues,
                               bool inBurst) {
    if (heldPixels > 0 || settlingPixels > 0 || watchedPixels > 0) {
        const int last = activeLast < n - 1 ? activeLast : n - 1;
        if (settlingPixels == 0 && !inBurst) {
            FollowFalls(pixels, last, lineValues);
        } else {
            for (int i = activeFirst; i <= last; ++i) {
                if (FollowRelease(pixels[i], i, inBurst)) lineValues[i] = pixels[i].Read();
            }
        }
    }
    // A pixel counts as under a touch for the frame once, whichever peak.
    int first = 0;
    int last = -1;
    Around(primary, n, touchLevel, &first, &last);
    int secondFirst = 0;
    int secondLast = -1;
    Around(secondary, n, touchLevel, &secondFirst, &secondLast);
    if (first <= last) Track(primary.index);
    if (secondFirst <= secondLast) Track(secondary.index);
    if (first > last || secondFirst > secondLast || secondFirst > last + 1 ||
        secondLast < first - 1) {
        // Apart (or one of them none): each span on its own.
        for (int i = first; i <= last; ++i) ++touchedFrames[i];
        for (int i = secondFirst; i <= secondLast; ++i) ++touchedFrames[i];
        return;
    }
    // Overlapping or side by side: their union is one span.
    const int from = first < secondFirst ? first : secondFirst;
    const int to = last > secondLast ? last : secondLast;
    for (int i = from; i <= to; ++i) ++touchedFrames[i];
}

void DspHistoryTouchHold::Track(int peakIndex) {
    // The period's track nearest to the peak takes it when it lies within
    // kStillSamples of where that track was last, so a track follows a
    // moving finger and its range grows; else a free track starts there (a
    // second finger, a side lobe above the touch level), or (none free) the
    // nearest widens, which then holds nothing. O(1) a frame: the pixels
    // under each track are found once a period, at its close.
    int nearest = -1;
    int nearestDistance = 0;
    for (int t = 0; t < tracks; ++t) {
        const int d =
            peakIndex > trackLast[t] ? peakIndex - trackLast[t] : trackLast[t] - peakIndex;
        if (nearest < 0 || d < nearestDistance) {
            nearest = t;
            nearestDistance = d;
        }
    }
    if ((nearest < 0 || nearestDistance > kStillSamples) && tracks < kTracks) {
        trackLow[tracks] = peakIndex;
        trackHigh[tracks] = peakIndex;
        trackLast[tracks] = peakIndex;
        ++tracks;
        return;
    }
    if (peakIndex < trackLow[nearest]) trackLow[nearest] = peakIndex;
    if (peakIndex > trackHigh[nearest]) trackHigh[nearest] = peakIndex;
    trackLast[nearest] = peakIndex;
}

bool DspHistoryTouchHold::UnderStillTouch(int i) const {
    for (int t = 0; t < tracks; ++t) {
        if (trackHigh[t] - trackLow[t] <= kStillSamples && i >= trackHigh[t] - kRadius &&
            i <= trackLow[t] + kRadius) {
            return true;
        }
    }
    return false;
}

void DspHistoryTouchHold::FollowFalls(DspHistorySensor* pixels, int last, int* lineValues) {
    for (int i = activeFirst; i <= last; ++i) {
        if (heldPolls[i] == 0) {
            if (watchPolls[i] > 0 && FollowWatch(pixels[i], i)) lineValues[i] = pixels[i].Read();
            continue;
        }
        if (!(pixels[i].GetRunningValue() < releaseBelow[i])) {
            fallFrames[i] = 0;
        } else if (++fallFrames[i] >= kReleaseFrames) {
            Release(pixels[i], i);
            lineValues[i] = pixels[i].Read();
        }
    }
}

void DspHistoryTouchHold::Around(const DspPeak& peak, int n, float touchLevel, int* first,
                                 int* last) {
    if (peak.index < 0 || peak.index >= n || !(peak.value > touchLevel)) return;
    *first = peak.index - kRadius < 0 ? 0 : peak.index - kRadius;
    *last = peak.index + kRadius > n - 1 ? n - 1 : peak.index + kRadius;
}

bool DspHistoryTouchHold::FollowRelease(DspHistorySensor& pixel, int i, bool inBurst) {
    if (settleFrames[i] > 0) {
        pixel.LowerBaselineTo(pixel.GetRunningValue());
        if (--settleFrames[i] == 0) {
            --settlingPixels;
            EndSettle(pixel, i);
        }
        return true;
    }
    if (heldPolls[i] == 0 && watchPolls[i] == 0) return false;
    // Interference drops readings below the held mean as often as it lifts
    // them; a restart at such a reading would leave the baseline off by the
    // burst's noise.
    if (inBurst) {
        fallFrames[i] = 0;
        return false;
    }
    if (heldPolls[i] == 0) return FollowWatch(pixel, i);
    if (pixel.GetRunningValue() < releaseBelow[i]) {
        ++fallFrames[i];
    } else {
        fallFrames[i] = 0;
    }
    if (fallFrames[i] < kReleaseFrames) return false;
    Release(pixel, i);
    return true;
}

void DspHistoryTouchHold::Release(DspHistorySensor& pixel, int i) {
    keptBaseline[i] = pixel.GetBaseline();
    heldPolls[i] = 0;
    --heldPixels;
    Restart(pixel, i);
}

void DspHistoryTouchHold::Restart(DspHistorySensor& pixel, int i) {
    pixel.Reseed();
    fallFrames[i] = 0;
    settleFrames[i] = kSettleFrames;
    ++settlingPixels;
    // The rest of this period is the finger leaving: nothing to keep.
    touchedFrames[i] = 0;
}

void DspHistoryTouchHold::EndSettle(const DspHistorySensor& pixel, int i) {
    const int excess = pixel.GetBaseline() - keptBaseline[i];
    if (excess < kWatchCounts) return;
    watchBelow[i] = pixel.GetBaseline() - excess / 2;
    watchPolls[i] = 1;
    ++watchedPixels;
    fallFrames[i] = 0;
}

bool DspHistoryTouchHold::FollowWatch(DspHistorySensor& pixel, int i) {
    if (!(pixel.GetRunningValue() < watchBelow[i])) {
        fallFrames[i] = 0;
        return false;
    }
    if (++fallFrames[i] < kReleaseFrames) return false;
    // What the restart took in has left: restart again from here.
    EndWatch(i);
    keptBaseline[i] = pixel.GetBaseline();
    Restart(pixel, i);
    return true;
}

void DspHistoryTouchHold::EndWatch(int i) {
    if (watchPolls[i] == 0) return;
    watchPolls[i] = 0;
    --watchedPixels;
}

void DspHistoryTouchHold::Update(DspHistorySensor* pixels, int n, int maxPolls) {
    Close(pixels, n, maxPolls);
    tracks = 0;
    // Held and settling pixels lie in one span; releases only shrink it.
    heldPixels = 0;
    activeFirst = kMaxPixels;
    activeLast = -1;
    for (int i = 0; i < kMaxPixels; ++i) {
        if (heldPolls[i] == 0 && settleFrames[i] == 0 && watchPolls[i] == 0) continue;
        heldPixels += heldPolls[i] > 0 ? 1 : 0;
        if (i < activeFirst) activeFirst = i;
        activeLast = i;
    }
}

void DspHistoryTouchHold::Close(DspHistorySensor* pixels, int n, int maxPolls) {
    for (int i = 0; i < n; ++i) {
        DspHistorySensor& pixel = pixels[i];
        // Held only under a touch in every frame of the period, whose peak
        // stayed within kStillSamples: a finger that holds still. One that
        // lands, lifts or moves on within it is learnt as always; so is one
        // dragged slowly past, whose span covers a pixel for seconds (a
        // wide finger at 20 mm/s) and whose release would restart the
        // baseline under its flank.
        const bool wasTouched = touchedFrames[i] > 0 &&
                                touchedFrames[i] >= pixel.GetPeriodCount() && UnderStillTouch(i);
        touchedFrames[i] = 0;
        if (wasTouched && heldPolls[i] < maxPolls && pixel.IsBaselineValid()) {
            const int mean = pixel.PeriodMean();
            const int level = mean - pixel.GetBaseline();
            if (level >= kMinLevel &&
                pixel.GetPeriodCount() >= DspHistorySensor::kMinPeriodSamples) {
                // The first period may hold the touch-down; the second is the
                // touch's own level, before the background drifts under it.
                if (heldPolls[i] < 2) {
                    holdLevel[i] = level;
                    followFromQ8[i] = pixel.PeriodMeanQ8();
                    followedQ8[i] = 0;
                    followApplied[i] = 0;
                } else {
                    FollowDrift(pixel, i);
                }
                const int halfLevel = holdLevel[i] / 2;
                const int drop = halfLevel > kMinDrop ? halfLevel : kMinDrop;
                // In 64 bits: the running value saturates at the ends of
                // int, and so may the period mean.
                releaseBelow[i] = static_cast<std::int64_t>(mean) - drop;
                ++heldPolls[i];
                EndWatch(i);
                pixel.UpdateKeepingMeans();
                continue;
            }
        }
        // A hold that reached its bound stays counted while the touch stays,
        // so the pixel goes on learning until the touch leaves it.
        if (!(wasTouched && heldPolls[i] >= maxPolls)) heldPolls[i] = 0;
        fallFrames[i] = 0;
        pixel.Update();
        // A period mean that low has reached the baseline: the ring itself
        // has what the watch waits for.
        if (watchPolls[i] > 0 &&
            (!pixel.IsBaselineValid() || pixel.GetBaseline() <= watchBelow[i] ||
             ++watchPolls[i] > kWatchPolls))
            EndWatch(i);
    }
}

void DspHistoryTouchHold::FollowDrift(DspHistorySensor& pixel, int i) {
    const std::int64_t gap = pixel.PeriodMeanQ8() - followFromQ8[i] - followedQ8[i];
    followedQ8[i] += gap > kFollowStepQ8    ? kFollowStepQ8
                     : gap < -kFollowStepQ8 ? -kFollowStepQ8
                                            : gap;
    // Whole counts, rounded down either way, so a drift of less than a
    // count moves nothing back and forth.
    const std::int64_t whole =
        followedQ8[i] >= 0 ? followedQ8[i] / 256 : -((-followedQ8[i] + 255) / 256);
    const int delta = static_cast<int>(whole) - followApplied[i];
    if (delta == 0) return;
    pixel.ShiftMeans(delta);
    followApplied[i] = static_cast<int>(whole);
}

void DspHistoryTouchHold::Reset() {
    for (int i = 0; i < kMaxPixels; ++i) {
        touchedFrames[i] = 0;
        heldPolls[i] = 0;
        holdLevel[i] = 0;
        releaseBelow[i] = 0;
        fallFrames[i] = 0;
        settleFrames[i] = 0;
        keptBaseline[i] = 0;
        watchBelow[i] = 0;
        watchPolls[i] = 0;
        followFromQ8[i] = 0;
        followedQ8[i] = 0;
        followApplied[i] = 0;
    }
    heldPixels = 0;
    settlingPixels = 0;
    watchedPixels = 0;
    activeFirst = 0;
    activeLast = -1;
    tracks = 0;
}
