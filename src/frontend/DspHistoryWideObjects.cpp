// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspHistoryWideObjects.h"

namespace {

// A flank may wobble by this fraction of the top with noise and still count
// as falling.
constexpr float kFlankTolerance = 0.05f;

}  // namespace

void DspHistoryWideObjects::Remove(float* values, int n, int maxSamples, float minHeight) {
    if (maxSamples <= 0) return;
    int i = 0;
    while (i < n) {
        // The top of the bump that starts rising here: the highest sample of
        // the run that stays at or above three quarters of the running top.
        if (!(values[i] > minHeight)) {
            ++i;
            continue;
        }
        int first = i;
        int last = i;
        float top = values[i];
        // Walk up to the local top, then across everything near it.
        while (last + 1 < n && values[last + 1] >= kTopFraction * top) {
            ++last;
            if (values[last] > top) top = values[last];
        }
        // Samples at the start of the run may lie below three quarters of
        // the final top; the run is counted from the first that does not.
        while (first < last && values[first] < kTopFraction * top) ++first;
        const int width = last - first + 1;
        if (width > maxSamples) {
            const float tolerance = kFlankTolerance * top;
            const int from = FlankStart(values, first, tolerance);
            const int to = FlankEnd(values, n, last, tolerance);
            for (int k = from; k <= to; ++k) values[k] = 0.0f;
            i = to + 1;
        } else {
            i = last + 1;
        }
    }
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
