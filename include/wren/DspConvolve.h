// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspDualPeak.h"

// Matched filter of one sensor line, ahead of the peak finder.
//
// Every output sample is the correlation of the line with the bump template
// 1, 3, 6, 3, 1 centred on it, the template made zero-mean and of unit
// (population) variance, so a flat line gives 0 and a touch three to five
// samples wide a strong positive response at its centre. Near the ends the
// template is cut to the samples that exist and normalised again.
//
// The weights are built once per line length. Only the five-wide band of
// the coefficient matrix (row i, columns i - 2 .. i + 2, cut to the line) is
// ever non-zero, so only the band is stored: tap k of row i (column
// i - 2 + k) at band[k][i], which keeps the taps of neighbouring rows next to
// each other for the per-frame loop.
class DspConvolve {
  public:
    static constexpr int kMaxSamples = 128;
    static constexpr int kMinSamples = 8;  // shorter lines are not filtered
    static constexpr int kTemplateSize = 5;
    static constexpr int kTemplateCentre = 2;
    static constexpr int kTemplateLast = 4;

    DspConvolve() = default;

    // Filters one line of n samples (filtered-line units = input units) and
    // hands it, with lineIndex and lastLine unchanged, to the peak finder.
    // Lines shorter than 8 samples or without samples are dropped: nothing
    // changes and nothing is passed on. Lines longer than 128 are cut to 128.
    void push(int n, int lineIndex, bool lastLine, const float* input);
    // Slow poll of the peak finder.
    void PollSlow();

    // Builds the coefficient matrix for n samples (cut to 0..128) unless it is
    // already built for that length.
    void ConvolveInit(int n);
    // Output sample i (0..n - 1) of input; the matrix must be built for n.
    float ConvolveStep(int n, int i, const float* input) const;
    // Builds the matrix for n (cut to 0..128) if needed, then filters n samples
    // of input into output.
    void ConvolveProcess(int n, const float* input, float* output);
    static int CLAMP(int value, int low, int high);

    // Inspection.
    int GetMatrixLength() const { return matrixLength; }
    // Weight of input sample j for output sample i: 0 outside the band or the line.
    float GetWeight(int i, int j) const {
        const int k = j - i + kTemplateCentre;
        if (i < 0 || i >= matrixLength || j < 0 || j >= matrixLength) return 0.0f;
        return k >= 0 && k < kTemplateSize ? band[k][i] : 0.0f;
    }
    // The filtered line of the last line passed on.
    const float* GetOutput() const { return outputLine; }
    const DspDualPeak& GetPeakFinder() const { return peakFinder; }
    DspDualPeak& GetPeakFinder() { return peakFinder; }

  private:
    int matrixLength = 0;  // line length the matrix was built for; 0 = none
    float outputLine[kMaxSamples] = {};
    // band[k][i]: weight of input sample i - 2 + k for output sample i; taps
    // that fall outside the line are 0.
    float band[kTemplateSize][kMaxSamples] = {};
    float bump[kTemplateSize] = {1.0f, 3.0f, 6.0f, 3.0f, 1.0f};
    int centre = kTemplateCentre;
    int last = kTemplateLast;
    DspDualPeak peakFinder;
};
