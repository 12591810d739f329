// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>

#include "DspDualPeakTables.h"
#include "DspPeak.h"
#include "PeakRefiner.h"

class DspSense;

// Finds the two strongest peaks of one filtered sensor line (the line's two
// end samples count as candidates too), fits each to sub-sample precision,
// corrects position and height with the shared sine tables and hands both to
// the sense stage. One instance per sensor line, owned by its convolution
// stage; nothing carries over from one push to the next.
//
// Results follow DspPeak: index is the peak's centre sample (0..count-1, -1
// for no peak), pos the normalised position (sample 0 is 0.0, sample count-1
// is 1.0), value the corrected height in filtered-line units.
class DspDualPeak {
  public:
    // Clears both results, sets the gains and fetches the shared tables and
    // sense stage, creating them on the first construction.
    DspDualPeak();

    // Per line and frame: finds the line's peaks and forwards them with
    // lineIndex (0 line A, 1 line B) and lastLine (true for line B, which
    // completes the frame) unchanged to the sense stage. values holds count
    // filtered samples. A line of 5 samples or fewer, or a null values
    // pointer, leaves both results cleared and forwards nothing. unfiltered,
    // when given, is the line before the matched filter (count samples): with
    // the setting peakFit on, the positions are refined on it (PeakRefiner).
    void push(int count, int lineIndex, bool lastLine, const float* values,
              const float* unfiltered = nullptr);

    // Slow poll: reloads the refiner's settings and forwards to the sense stage.
    void PollSlow();

    // Clears primary and secondary to (-1, 0.5, 0.0).
    void Clear();

    // Chooses the two candidates (count >= 6, values non-null) and fits them
    // into primary and secondary; a failed fit leaves its result cleared.
    void FindPeaks(int count, const float* values);

    // Writes left, centre and right sample around i (1 <= i <= count - 2) to
    // out[0..2], adjusted so that a two-sample plateau counts as one peak at
    // its left sample and a plateau of three or more samples as none.
    void ReadTriple(int count, const float* values, int i, float* out);

    // Fits the peak at index (0..count-1) and applies every correction.
    // Returns false when an edge peak cannot be fitted; pos is then 0.5 and
    // value 0.0.
    bool FitQuadratic(int count, const float* values, int index, float& pos, float& value);

    // Fit of a peak at sample 0 (edge = values[0], inner = values[1]). Returns
    // false, changing nothing, when edge is not above 0.0001.
    bool NearEdge(int count, int index, float edge, float inner, float& pos, float& value);

    // Fit of a peak at the last sample (inner = values[count-2], edge =
    // values[count-1]). Returns false, changing nothing, when edge is not above
    // 0.0001.
    bool FarEdge(int count, int index, float inner, float edge, float& pos, float& value);

    // Parabolic fit through three samples around an interior index; always
    // succeeds, also for a negative peak.
    bool FitQuadraticInner(int count, int index, float left, float centre, float right, float& pos,
                           float& value);

    // x limited to lo..hi and rounded to float; a NaN gives lo.
    static float CLAMP(double x, double lo, double hi);

    // The results of the last push, readable until the next one.
    const DspPeak& GetPrimary() const { return primary; }
    const DspPeak& GetSecondary() const { return secondary; }

    const PeakRefiner& GetRefiner() const { return refiner; }
    PeakRefiner& GetRefiner() { return refiner; }

    // Lines forwarded to the sense stage since construction (wraps).
    std::uint32_t GetForwardedLines() const { return forwardedLines; }

  private:
    // Shared tail of the three fits: corrects the offset (samples from the
    // centre sample, already limited) and the raw height, and converts to a
    // normalised position.
    void CorrectInner(int count, int index, float offset, float rawHeight, float& pos,
                      float& value);

    DspPeak primary;    // strongest peak of the last line pushed
    DspPeak secondary;  // second peak of the last line pushed
    const DspDualPeakTables::InnerTable& innerDeWiggle;
    const DspDualPeakTables::InnerTable& innerDeModulate;
    const DspDualPeakTables::OuterTable& outerDeModulate;
    float deWiggleGain = -0.1f;            // weight of the offset correction
    float innerDeModulateGain = 0.4f;      // weight of the between-samples height correction
    float outerDeModulateGain = -0.3f;     // weight of the along-the-line height correction
    float triple[3] = {0.0f, 0.0f, 0.0f};  // left, centre, right as ReadTriple wrote them
    float fitPosSecondary = 0.0f;          // fitted position of the secondary peak, 0..1
    float fitPosPrimary = 0.0f;            // fitted position of the primary peak, 0..1
    float fitValue = 0.0f;                 // fitted value of the peak being fitted
    DspSense& sense;
    std::uint32_t forwardedLines = 0;
    PeakRefiner refiner;  // opt-in sub-sample estimator, off by default
};
