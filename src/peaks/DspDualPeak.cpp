// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspDualPeak.h"

#include <cmath>

#include "ClampToRange.h"
#include "DspSense.h"

// Every "x, rounded to float" step below evaluates x in double from the float
// operands and rounds once when storing; the figures the tuning was done with
// depend on exactly these roundings.

namespace {

// Lines this short carry no usable peak; the sense stage never sees them.
constexpr int kMinCount = 6;

// An edge sample at or below this height is taken as no peak: the edge fits
// divide by it.
constexpr double kMinEdge = 0.0001;

// Smallest curvature the interior fit divides by, so a flat top still gives a
// finite offset.
constexpr double kMinCurvature = 0.0001;

}  // namespace

DspDualPeak::DspDualPeak()
    : innerDeWiggle(DspDualPeakTables::GetInst()->GetInnerDeWiggleTable()),
      innerDeModulate(DspDualPeakTables::GetInst()->GetInnerDeModulateTable()),
      outerDeModulate(DspDualPeakTables::GetInst()->GetOuterDeModulateTable()),
      sense(*DspSense::getInst()) {
    Clear();
}

void DspDualPeak::push(int count, int lineIndex, bool lastLine, const float* values,
                       const float* unfiltered) {
    Clear();
    // The null check guards callers other than the convolution stage, which
    // never passes null.
    if (count < kMinCount || values == nullptr) return;
    FindPeaks(count, values);
    if (refiner.Enabled() && unfiltered != nullptr) {
        refiner.Refine(count, values, unfiltered, primary, secondary);
    }
    ++forwardedLines;
    sense.push(count, lineIndex, lastLine, primary, secondary);
}

void DspDualPeak::PollSlow() {
    refiner.PollSlow();
    sense.PollSlow();
}

void DspDualPeak::Clear() {
    primary.Clear();
    secondary.Clear();
}

void DspDualPeak::FindPeaks(int count, const float* values) {
    const int last = count - 1;

    // The ends seed the candidates; on a tie the last sample is primary.
    int primaryIndex = last;
    int secondaryIndex = 0;
    if (values[0] > values[last]) {
        primaryIndex = 0;
        secondaryIndex = last;
    }
    float primaryLevel = values[primaryIndex];
    float secondaryLevel = values[secondaryIndex];

    // Strict comparisons keep the earlier candidate on ties. A sample not
    // above the level cannot be taken (ReadTriple leaves the centre as it is),
    // so its neighbours are read only for the few samples that are.
    for (int i = 1; i <= count - 2; ++i) {
        if (!(values[i] > primaryLevel)) continue;
        ReadTriple(count, values, i, triple);
        if (triple[1] > triple[0] && triple[1] > triple[2] && triple[1] > primaryLevel) {
            primaryIndex = i;
            primaryLevel = triple[1];
        }
    }
    for (int j = 1; j <= count - 2; ++j) {
        if (j == primaryIndex || !(values[j] > secondaryLevel)) continue;
        ReadTriple(count, values, j, triple);
        if (triple[1] > triple[0] && triple[1] > triple[2] && triple[1] > secondaryLevel) {
            secondaryIndex = j;
            secondaryLevel = triple[1];
        }
    }

    // fitValue is shared by both fits, so each result is stored before the
    // next fit overwrites it.
    if (FitQuadratic(count, values, primaryIndex, fitPosPrimary, fitValue)) {
        primary.Set(primaryIndex, fitPosPrimary, fitValue);
    }
    if (FitQuadratic(count, values, secondaryIndex, fitPosSecondary, fitValue)) {
        secondary.Set(secondaryIndex, fitPosSecondary, fitValue);
    }
}

void DspDualPeak::ReadTriple(int count, const float* values, int i, float* out) {
    const int prev = i > 0 ? i - 1 : 1;
    const int next = i < count - 1 ? i + 1 : count - 2;
    float left = values[prev];
    const float centre = values[i];
    float right = values[next];

    // A two-sample plateau on samples 0 and 1 counts as a peak at sample 1.
    if (centre == left && i == 1 && centre > right) left = left - 1.0f;

    if (right == centre) {
        if (i == count - 2) {
            // A two-sample plateau on the last two samples counts at count - 2.
            // Otherwise centre is not above left and no peak can be taken
            // here; there is no sample two to the right to read.
            if (centre > left) right = right - 1.0f;
        } else {
            // Look past the plateau: a two-sample plateau then peaks at its
            // left sample, a wider one nowhere.
            right = values[next + 1];
        }
    }

    out[0] = left;
    out[1] = centre;
    out[2] = right;
}

bool DspDualPeak::FitQuadratic(int count, const float* values, int index, float& pos,
                               float& value) {
    const int last = count - 1;
    pos = 0.5f;
    value = 0.0f;

    bool fitted = false;
    if (index <= 0) {
        fitted = NearEdge(count, 0, values[0], values[1], pos, value);
    } else if (index >= last) {
        fitted = FarEdge(count, last, values[last - 1], values[last], pos, value);
    } else {
        fitted = FitQuadraticInner(count, index, values[index - 1], values[index],
                                   values[index + 1], pos, value);
    }

    pos = CLAMP(pos, 0.0, 1.0);
    // Scales the height by 1 - 0.3 sin(pi pos): the filtered line reads
    // higher towards the middle of the line than at its ends.
    const int k = wren::detail::clampToRange(static_cast<int>(static_cast<double>(pos) * 1024.0), 0,
                                             DspDualPeakTables::OUTER_SIZE - 1);
    value = static_cast<float>(
        static_cast<double>(value) *
        (1.0 + static_cast<double>(outerDeModulate[k]) * static_cast<double>(outerDeModulateGain)));
    return fitted;
}

bool DspDualPeak::NearEdge(int count, int index, float edge, float inner, float& pos,
                           float& value) {
    if (!(static_cast<double>(edge) > kMinEdge)) return false;
    // The peak lies between the edge sample and half a sample inward, the
    // further in the closer the neighbour comes to the edge value.
    const float offset = CLAMP(
        static_cast<float>(static_cast<double>(inner) / static_cast<double>(edge) * 0.5), 0.0, 0.5);
    CorrectInner(count, index, offset, edge, pos, value);
    return true;
}

bool DspDualPeak::FarEdge(int count, int index, float inner, float edge, float& pos, float& value) {
    if (!(static_cast<double>(edge) > kMinEdge)) return false;
    const float offset =
        CLAMP(static_cast<float>(static_cast<double>(inner) / static_cast<double>(edge) * -0.5),
              -0.5, 0.0);
    CorrectInner(count, index, offset, edge, pos, value);
    return true;
}

bool DspDualPeak::FitQuadraticInner(int count, int index, float left, float centre, float right,
                                    float& pos, float& value) {
    // Curvature (negative for a true peak) and slope of the parabola through
    // the three samples.
    float g = static_cast<float>((static_cast<double>(left) + static_cast<double>(right)) * 0.5 -
                                 static_cast<double>(centre));
    const float h =
        static_cast<float>((static_cast<double>(right) - static_cast<double>(left)) * 0.5);
    if (std::fabs(static_cast<double>(g)) < kMinCurvature) {
        g = g > 0.0f ? static_cast<float>(kMinCurvature) : static_cast<float>(-kMinCurvature);
    }
    // Vertex of the parabola, in samples from the centre sample. A NaN sample
    // ends up at the lower limit, so the table lookups stay in range.
    const float offset = CLAMP(
        static_cast<float>(-static_cast<double>(h) / (2.0 * static_cast<double>(g))), -0.5, 0.5);
    CorrectInner(count, index, offset, centre, pos, value);
    return true;
}

void DspDualPeak::CorrectInner(int count, int index, float offset, float rawHeight, float& pos,
                               float& value) {
    const int k =
        wren::detail::clampToRange(static_cast<int>((static_cast<double>(offset) + 0.5) * 256.0), 0,
                                   DspDualPeakTables::INNER_SIZE - 1);
    // Moves the offset away from the centre sample by up to 0.1 sample, most
    // at +-0.25, to undo the parabola's pull towards whole samples.
    const float corrected =
        static_cast<float>(static_cast<double>(offset) + static_cast<double>(innerDeWiggle[k]) *
                                                             static_cast<double>(deWiggleGain));
    // Up to 1.4 times the raw height halfway between samples, unchanged on a
    // sample: the filter's response drops between samples.
    value = static_cast<float>(
        static_cast<double>(rawHeight) *
        (1.0 + static_cast<double>(innerDeModulate[k]) * static_cast<double>(innerDeModulateGain)));
    pos = CLAMP(static_cast<float>((static_cast<double>(index) + static_cast<double>(corrected)) /
                                   static_cast<double>(count - 1)),
                0.0, 1.0);
}

float DspDualPeak::CLAMP(double x, double lo, double hi) {
    return static_cast<float>(wren::detail::clampToRange(x, lo, hi));
}
