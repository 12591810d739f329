// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspSplitter.h"

#include "Memory.h"

void DspSplitter::push(int length, int sampleWidth, const unsigned char* frame) {
    // Any width but 2 means one byte per sample; two-byte samples are not carried.
    if (sampleWidth == 2) return;
    if (frame == nullptr || length <= 8 || length > kMaxSamples) return;

    const Memory* memory = Memory::getInstance();
    split0 = memory->Split0;
    split1 = memory->Split1;
    if (split0 <= 0 || split0 >= length || split1 <= 0 || split1 >= length ||
        split0 + split1 > length)
        return;
    const int rest = length - split0 - split1;
    const int countA = split0 + rest;
    const int countB = split1;
    if (countA <= 5 || countB <= 5) return;

    for (int i = 0; i < length; ++i) frameSamples[i] = frame[i];
    Xmemcpy(lineA, 0, frameSamples, 0, split0, 0);
    Xmemcpy(lineA, split0, frameSamples, split0 + split1, rest, 1);
    Xmemcpy(lineB, 0, frameSamples, split0, split1, 0);
    lengthA = countA;
    lengthB = countB;

    historyA.push(countA, 1, lineA, 0, false);
    historyB.push(countB, 1, lineB, 1, true);
}

void DspSplitter::PollSlow() {
    // Each line's pulse-width learning falls back on the other line's
    // widths while it has none of its own (linked here rather than at
    // construction, so that a copy links its own lines).
    PeakRefiner& refinerA = historyA.GetConvolve().GetPeakFinder().GetRefiner();
    PeakRefiner& refinerB = historyB.GetConvolve().GetPeakFinder().GetRefiner();
    refinerA.SetOtherLine(&refinerB.GetWidths());
    refinerB.SetOtherLine(&refinerA.GetWidths());
    refinerA.SetOtherRefiner(&refinerB);
    refinerB.SetOtherRefiner(&refinerA);
    // A palm is wide on both lines: each line's wide-object stage reads the
    // other's latest frame.
    historyA.GetWideObjects().SetOtherLine(&historyB.GetWideObjects());
    historyB.GetWideObjects().SetOtherLine(&historyA.GetWideObjects());
    historyA.PollSlow();
    historyB.PollSlow();
}

void DspSplitter::Xmemcpy(int* destination, int destinationStart, const int* source,
                          int sourceStart, int count, int reverse) {
    if (reverse == 0) {
        ArrayCopy(source, sourceStart, destination, destinationStart, count);
    } else {
        ReverseArrayCopy(source, sourceStart, destination, destinationStart, count);
    }
}

void DspSplitter::ArrayCopy(const int* source, int sourceStart, int* destination,
                            int destinationStart, int count) {
    if (source == nullptr || destination == nullptr) return;
    for (int i = 0; i < count; ++i) destination[destinationStart + i] = source[sourceStart + i];
}

void DspSplitter::ReverseArrayCopy(const int* source, int sourceStart, int* destination,
                                   int destinationStart, int count) {
    if (source == nullptr || destination == nullptr) return;
    for (int i = 0; i < count; ++i) {
        destination[destinationStart + i] = source[sourceStart + count - 1 - i];
    }
}
