#pragma once

#include "PointerAB.h"
#include "PointerXY.h"

// PLACEHOLDER until the calibration engine is built: maps as the identity.
class DspCalibrate {
public:
    static DspCalibrate* instance;
    static DspCalibrate* getInstance();
    void Calibrate();
    void Map(PointerAB const& in, PointerXY& out);
    void push(PointerAB const& p);
    void PollSlow();
};
