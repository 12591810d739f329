// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Smooth.h"

#include "DspCalibrate.h"
#include "DspLib.h"

// Turns the input of one touch into the pointer record handed to DspLib. Each push() feeds the
// smoother, and emit() then maps, edge-stretches, rotates and area-checks the smoothed point, in
// that order, with the settings of the last PollSlow().
void Smooth::PollSlow() {
    smoother.PollSlow();
    area.PollSlow();
    edgeStretch.PollSlow();
}

void Smooth::push(PointerAB const& in, int, int, int skipOutput) {
    smoother.push(in);
    // Checked after the smoother has taken the input, so its history has no gap when output
    // resumes.
    if (skipOutput != 0) return;
    emit();
}

void Smooth::emit() {
    DspCalibrate::getInstance()->Map(smoother.GetSmoothed(), outputPoint);
    edgeStretch.push(outputPoint);
    Orientation(outputPoint, orientation);
    // After the rotation, so the area's bounds apply to the rotated axes.
    area.apply(outputPoint);
    pointer1.Copy(outputPoint);
    const int touchCount = outputPoint.reportState > 0 ? 1 : 0;
    DspLib::getInstance()->setOutData(touchCount, outputPoint.x, outputPoint.y,
                                      outputPoint.reportState, 0.0f, 0.0f, 0);
}

void Smooth::Orientation(PointerXY& p, int o) {
    // In 64 bits so that o near INT_MAX cannot overflow.
    const long long k = (static_cast<long long>(o) + 4) % 4;
    // Copies, as p.x is overwritten before p.y is computed from it.
    const float x = p.x;
    const float y = p.y;
    switch (k) {
        case 0:
            break;
        case 1:
            p.x = 1.0f - y;
            p.y = x;
            break;
        case 2:
            p.x = 1.0f - x;
            p.y = 1.0f - y;
            break;
        case 3:
            p.x = y;
            p.y = 1.0f - x;
            break;
        default:
            break;
    }
}
