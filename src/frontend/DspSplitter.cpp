#include "DspSplitter.h"

#include "Memory.h"

void DspSplitter::push(int length, int sampleWidth, const unsigned char* frame) {
    if (sampleWidth != 2) sampleWidth = 1;
    if (frame == nullptr || length <= 8 || length > kMaxSamples) return;
    if (sampleWidth == 2) return;

    const Memory* memory = Memory::getInstance();
    const int s0 = memory->Split0;
    const int s1 = memory->Split1;
    if (s0 <= 0 || s0 >= length || s1 <= 0 || s1 >= length || s0 + s1 > length) return;
    const int rest = length - s0 - s1;
    const int countA = s0 + rest;
    const int countB = s1;
    if (countA <= 5 || countB <= 5) return;

    split0 = s0;
    split1 = s1;
    for (int i = 0; i < length; ++i) frameSamples[i] = frame[i];
    Xmemcpy(lineA, 0, frameSamples, 0, s0, 0);
    Xmemcpy(lineA, s0, frameSamples, s0 + s1, rest, 1);
    Xmemcpy(lineB, 0, frameSamples, s0, s1, 0);
    lengthA = countA;
    lengthB = countB;

    historyA.push(countA, sampleWidth, lineA, 0, false);
    historyB.push(countB, sampleWidth, lineB, 1, true);
}

void DspSplitter::PollSlow() {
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
