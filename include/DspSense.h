#pragma once

#include "DspPeak.h"

// PLACEHOLDER until the sensing stage is built.
class DspSense {
public:
    static DspSense* inst;
    static DspSense* getInst();
    void push(int count, int lineIndex, bool lastLine, DspPeak const& primary, DspPeak const& secondary);
    void PollSlow();
};
