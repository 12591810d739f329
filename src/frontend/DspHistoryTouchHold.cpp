// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryTouchHold.h"

void DspHistoryTouchHold::Mark(DspHistorySensor* pixels, int n, const DspPeak& primary,
                               const DspPeak& secondary, float touchLevel) {
    for (int i = 0; i < n; ++i) FollowRelease(pixels[i], i);
    MarkAround(primary, n, touchLevel);
    MarkAround(secondary, n, touchLevel);
}

void DspHistoryTouchHold::MarkAround(const DspPeak& peak, int n, float touchLevel) {
    if (peak.index < 0 || peak.index >= n || !(peak.value > touchLevel)) return;
    const int first = peak.index - kRadius < 0 ? 0 : peak.index - kRadius;
    const int last = peak.index + kRadius > n - 1 ? n - 1 : peak.index + kRadius;
    for (int i = first; i <= last; ++i) touched[i] = true;
}

void DspHistoryTouchHold::FollowRelease(DspHistorySensor& pixel, int i) {
    if (settleFrames[i] > 0) {
        pixel.LowerBaselineTo(pixel.GetRunningValue());
        --settleFrames[i];
        return;
    }
    if (heldPolls[i] == 0) return;
    const int halfLevel = holdLevel[i] / 2;
    const int drop = halfLevel > kMinDrop ? halfLevel : kMinDrop;
    if (pixel.GetRunningValue() < heldMean[i] - drop) {
        ++fallFrames[i];
    } else {
        fallFrames[i] = 0;
    }
    if (fallFrames[i] < kReleaseFrames) return;
    pixel.Reseed();
    heldPolls[i] = 0;
    fallFrames[i] = 0;
    settleFrames[i] = kSettleFrames;
    // The rest of this period is the finger leaving: nothing to keep.
    touched[i] = false;
}

void DspHistoryTouchHold::Update(DspHistorySensor* pixels, int n, int maxPolls) {
    for (int i = 0; i < n; ++i) {
        DspHistorySensor& pixel = pixels[i];
        const bool wasTouched = touched[i];
        touched[i] = false;
        if (wasTouched && heldPolls[i] < maxPolls && pixel.IsBaselineValid()) {
            const int mean = pixel.PeriodMean();
            const int level = mean - pixel.GetBaseline();
            if (level >= kMinLevel &&
                pixel.GetPeriodCount() >= DspHistorySensor::kMinPeriodSamples) {
                // The first period may hold the touch-down; the second is the
                // touch's own level, before the background drifts under it.
                if (heldPolls[i] < 2) holdLevel[i] = level;
                heldMean[i] = mean;
                ++heldPolls[i];
                pixel.UpdateKeepingMeans();
                continue;
            }
        }
        // A hold that reached its bound stays counted while the touch stays,
        // so the pixel goes on learning until the touch leaves it.
        if (!(wasTouched && heldPolls[i] >= maxPolls)) heldPolls[i] = 0;
        fallFrames[i] = 0;
        pixel.Update();
    }
}

void DspHistoryTouchHold::Reset() {
    for (int i = 0; i < kMaxPixels; ++i) {
        touched[i] = false;
        heldPolls[i] = 0;
        holdLevel[i] = 0;
        heldMean[i] = 0;
        fallFrames[i] = 0;
        settleFrames[i] = 0;
    }
}
