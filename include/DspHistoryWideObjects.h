// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

// Wide-object rejection on one sensor line.
//
// A finger's bump is at most about three samples wide at three quarters of
// its height (a Gaussian of 4 samples at half height); two fingers side by
// side show two peaks, or a top at most four samples wide. A palm or a
// sleeve lies flat over many samples. A bump with more than maxSamples
// consecutive samples at or above three quarters of its height is such an
// object: it is set to 0 from its top down to where its flanks stop falling,
// so that neither its top nor its edges look like a finger, while a finger
// beside it (past the valley between them) stays.
class DspHistoryWideObjects {
  public:
    static constexpr float kTopFraction = 0.75f;

    // Removes every wide object from the n values (line units). Bumps whose
    // top is not above minHeight are left alone. maxSamples <= 0 does nothing.
    static void Remove(float* values, int n, int maxSamples, float minHeight);

  private:
    // First index of the flank left of first (values falling away from it).
    static int FlankStart(const float* values, int first, float tolerance);
    static int FlankEnd(const float* values, int n, int last, float tolerance);
};
