// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include "DspHistory.h"

// First stage of the chain: splits a frame into sensor line A (first segment,
// then the third segment read backwards) and line B (the middle segment) and
// pushes line A, then line B, to their history stages.
//
// Only one byte per sample is carried: a sample width of 2 is rejected and the
// frame ignored, because no host selects it and the history stage has no
// two-byte path.
class DspSplitter {
  public:
    static constexpr int kMaxSamples = 256;

    DspSplitter() = default;

    // Splits one frame of length samples. Ignored (nothing changes, nothing is
    // pushed) for a null frame, a length outside 9..256, a sample width of 2,
    // or splits from the settings store that do not fit the frame.
    void push(int length, int sampleWidth, const unsigned char* frame);
    // Slow poll of line A's chain, then line B's.
    void PollSlow();

    static void Xmemcpy(int* destination, int destinationStart, const int* source, int sourceStart,
                        int count, int reverse);
    static void ArrayCopy(const int* source, int sourceStart, int* destination,
                          int destinationStart, int count);
    static void ReverseArrayCopy(const int* source, int sourceStart, int* destination,
                                 int destinationStart, int count);

    // The lines built from the last accepted frame, for inspection.
    const int* GetLineA() const { return lineA; }
    const int* GetLineB() const { return lineB; }
    int GetLengthA() const { return lengthA; }
    int GetLengthB() const { return lengthB; }
    const DspHistory& GetHistoryA() const { return historyA; }
    const DspHistory& GetHistoryB() const { return historyB; }

  protected:
    int lineA[kMaxSamples] = {};
    int lineB[kMaxSamples] = {};
    int frameSamples[kMaxSamples] = {};
    int split0 = 0;  // Split0 and Split1 as read for the current frame
    int split1 = 0;
    int lengthA = 0;  // samples of line A in the last accepted frame
    int lengthB = 0;
    DspHistory historyA;
    DspHistory historyB;
};
