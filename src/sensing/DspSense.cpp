#include "DspSense.h"

DspSense* DspSense::inst = nullptr;

DspSense* DspSense::getInst() {
    if (inst == nullptr) inst = new DspSense();
    return inst;
}

void DspSense::push(int, int, bool, DspPeak const&, DspPeak const&) {}

void DspSense::PollSlow() {}
