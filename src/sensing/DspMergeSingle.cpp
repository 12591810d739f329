// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspMergeSingle.h"

#include <cmath>

#include "ClampToRange.h"
#include "Memory.h"

void DspMergeSingle::push(int count, int lineIndex, bool lastLine, DspPeak const& primary,
                          DspPeak const&, float low, float high) {
    const int n = static_cast<int>(CLAMP(count, 0, kMaxSamples));
    if (n <= 0) {
        frameCount = 0;
        touching = false;
        pressed = false;
        return;
    }
    thresholdLow = low;
    thresholdHigh = low > high ? low : high;
    thresholdHighRelease = thresholdHigh * 0.8f;

    if (lineIndex >= 0 && lineIndex < kLineSlots) {
        LineHistory& line = lines[lineIndex];
        const int p = historyPos;
        line.sampleCount = n;
        line.peakIndex[p] = primary.index;
        line.peakPos[p] = primary.pos;
        line.aboveLow[p] = IsAboveThreshold(primary.index, primary.value, thresholdLow);
        line.aboveHigh[p] = IsAboveThreshold(primary.index, primary.value, thresholdHigh);
        line.belowHighRelease[p] =
            IsBelowThreshold(primary.index, primary.value, thresholdHighRelease);
        if (onset.IsEnabled()) onset.Offer(lineIndex, primary.index, primary.value, thresholdLow);
    }
    if (!lastLine) return;

    Process();
    historyPos = (historyPos + 1) % kRingSize;
    if (frameCount <= kRingSize - 1) ++frameCount;
    pointer.init(CalcState(touching, pressed), posA, posB);
    smooth.push(pointer, 1, 1, 0);
}

void DspMergeSingle::PollSlow() {
    Memory const* memory = Memory::getInstance();
    framesPerPoll = memory->framesPerPoll;
    onset.Configure(memory->touchOnsetFactor);
    smooth.PollSlow();
}

void DspMergeSingle::Process() {
    if (framesPerPoll <= 7 || frameCount <= 3) {
        touching = false;
        pressed = false;
        return;
    }
    LineHistory const& a = lines[0];
    LineHistory const& b = lines[1];
    const int p = historyPos;
    const int q = (p + kRingSize - 1) % kRingSize;
    posA = a.peakPos[p];
    posB = b.peakPos[p];

    // A finger moves far less than a quarter of the line between two frames;
    // a larger jump is a different peak winning.
    touching = a.aboveLow[p] && b.aboveLow[p] &&
               IsIndexValid(a.peakIndex[q], a.peakIndex[p], a.sampleCount / 4) &&
               IsIndexValid(b.peakIndex[q], b.peakIndex[p], b.sampleCount / 4);
    if (onset.IsEnabled())
        judgeOnset(a.aboveLow[p] && b.aboveLow[p], a.aboveLow[q] && b.aboveLow[q]);
    const bool pressCandidate = a.aboveHigh[p] && b.aboveHigh[p] &&
                                IsIndexValid(a.peakIndex[q], a.peakIndex[p], 1) &&
                                IsIndexValid(b.peakIndex[q], b.peakIndex[p], 1);
    const bool releaseCandidate = a.belowHighRelease[p] || b.belowHighRelease[p];
    if (!pressed) {
        pressed = pressCandidate;
    } else if (releaseCandidate) {
        pressed = false;
    }
}

void DspMergeSingle::judgeOnset(bool candidate, bool previousCandidate) {
    // After a frame without a candidate the previous peaks were noise, and
    // comparing places with them tells nothing: a clear pair touches at once.
    // After a candidate (a touch, or a jump between two peaks) the place test
    // stays in force.
    if (!touching && candidate && !previousCandidate && onset.IsClear()) touching = true;
    if (!touching) onset.LearnQuiet();
}

int DspMergeSingle::CalcState(bool isTouching, bool isPressed) {
    if (!isTouching) return 0;
    return isPressed ? 2 : 1;
}

bool DspMergeSingle::IsAboveThreshold(int index, float value, float threshold) {
    return index >= 0 && value > threshold;
}

bool DspMergeSingle::IsBelowThreshold(int index, float value, float threshold) {
    return index < 0 || value < threshold;
}

bool DspMergeSingle::IsIndexValid(int previous, int current, int maxJump) {
    if (previous < 0 || current < 0) return false;
    // Both non-negative, so the difference cannot overflow.
    const int jump = previous > current ? previous - current : current - previous;
    return jump <= maxJump;
}

double DspMergeSingle::CLAMP(double x, double lo, double hi) {
    return wren::detail::clampToRange(x, lo, hi);
}
