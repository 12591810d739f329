#include "DspCalibrate.h"

#include "Memory.h"

DspCalibrate* DspCalibrate::instance = nullptr;

DspCalibrate* DspCalibrate::getInstance() {
    if (instance == nullptr) instance = new DspCalibrate();
    return instance;
}

void DspCalibrate::Calibrate() { Memory::getInstance(); }

void DspCalibrate::Map(PointerAB const& in, PointerXY& out) { out.Copy(in); }

void DspCalibrate::push(PointerAB const&) {}

void DspCalibrate::PollSlow() {}
