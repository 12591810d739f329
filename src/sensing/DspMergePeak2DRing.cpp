// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspMergePeak2DRing.h"

// Keeps the latest kSize peak pairs in a ring, hands out one from the middle of that history and
// judges whether the pairs stayed in place. Clear only resets the counters, so old pairs remain in
// the slots until push overwrites them.
DspMergePeak2DRing::DspMergePeak2DRing() {
    for (DspPeak2D& entry : entries) entry.Clear();
    Clear();
}

void DspMergePeak2DRing::Clear() {
    filled = 0;
    writePos = 0;
}

void DspMergePeak2DRing::push(DspPeak2D const& p) {
    entries[writePos].Copy(p);
    writePos = (writePos + 1) % kSize;
    if (filled <= kSize - 1) ++filled;
}

// Copies without removing anything. With filled at 4 it reads two slots behind writePos, the
// second newest pair.
bool DspMergePeak2DRing::Pop(DspPeak2D& out) const {
    if (filled <= 0) return false;
    out.Copy(entries[(writePos + kSize - filled / 2) % kSize]);
    return true;
}

bool DspMergePeak2DRing::IsStable() const {
    // Until the ring is full, some slots hold nothing pushed since the last Clear.
    if (filled != kSize) return false;
    int minA = entries[0].peakA.index;
    int maxA = minA;
    int minB = entries[0].peakB.index;
    int maxB = minB;
    int strongA = 0;
    int strongB = 0;
    for (DspPeak2D const& entry : entries) {
        const int a = entry.peakA.index;
        const int b = entry.peakB.index;
        if (a < minA) minA = a;
        if (a > maxA) maxA = a;
        if (b < minB) minB = b;
        if (b > maxB) maxB = b;
        if (entry.peakA.value > kMinValue) ++strongA;
        if (entry.peakB.value > kMinValue) ++strongB;
    }
    // Both minimums are >= 0 here, so the spreads cannot overflow.
    return minA >= 0 && minB >= 0 && maxA - minA <= 1 && maxB - minB <= 1 && strongA == kSize &&
           strongB == kSize;
}
