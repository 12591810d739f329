// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspCalibrate.h"

#include <cmath>

#include "Memory.h"

DspCalibrate* DspCalibrate::instance = nullptr;

DspCalibrate* DspCalibrate::getInstance() {
    if (instance == nullptr) instance = new DspCalibrate();
    return instance;
}

DspCalibrate::DspCalibrate() {
    quadrants[0].Config(0.25, 0.25, 0.25, 0.25);
    quadrants[1].Config(0.25, 0.75, 0.25, 0.25);
    quadrants[2].Config(0.75, 0.25, 0.25, 0.25);
    quadrants[3].Config(0.75, 0.75, 0.25, 0.25);
    // The half size is the float 0.1 widened, giving float bounds 0.40000001
    // and 0.60000002.
    centre.Config(0.5, 0.5, 0.1f, 0.1f);
}

void DspCalibrate::SetSM(int newState) {
    state = newState;
}

int DspCalibrate::GetSM() const {
    return state;
}

bool DspCalibrate::IsIdle() const {
    return state == 0 || state == 1;
}

bool DspCalibrate::IsPress() const {
    return state >= 2 && state <= 4;
}

bool DspCalibrate::IsCalibrated() const {
    return state == 1;
}

int DspCalibrate::GetOrient() const {
    return orientation;
}

bool DspCalibrate::WasCancelled() const {
    return cancelled;
}

void DspCalibrate::push(PointerAB const& p) {
    Update(p);
}

void DspCalibrate::PollSlow() {
    Memory* memory = Memory::getInstance();
    const bool idle = IsIdle();
    if (memory->calibRequest != 0) {
        memory->calibRequest = 0;
        // A request arriving while a capture runs is dropped.
        if (idle) {
            startRequest = true;
            stopRequest = false;
        }
    }
    if (memory->calibStop != 0) {
        memory->calibStop = 0;
        if (!idle) {
            stopRequest = true;
        } else {
            // A host that started and stopped within one poll period must not
            // find a capture running afterwards, replacing its calibration.
            startRequest = false;
        }
    }
}

// Capture state machine, one step per pointer:
//
//            start request                 101 in best quadrant:
//   0 / 1 ──────────────────> 2 (TL) ───── lock it and its diagonal opposite ──┐
//     ^  ^                                                                      v
//     |  |  101 in best quadrant:                      101 in best quadrant:
//     |  └─ Calibrate(), calibDone = 1 ─── 4 (BL) <──── lock it ───────────── 3 (TR)
//     |
//     └──── stop request (host stop, or 101 samples in the centre) from 2, 3, 4:
//           backup matrix restored
//
//   | state | on a stable sample (state 2)         | counts shown          |
//   |-------|--------------------------------------|-----------------------|
//   | 0, 1  | nothing (a start request starts)     | unchanged             |
//   | 2     | centre area, else a free quadrant    | TL = best             |
//   | 3     | centre area, else a free quadrant    | TR = max(best, 1)     |
//   | 4     | centre area, else the last quadrant  | BL = max(best, 1)     |
//   | other | centre area only                     | state forced to 0     |
//
// Pointers that are not stable add nothing but still refresh the counts.
void DspCalibrate::Update(PointerAB const& p) {
    int bestCount = 0;
    int bestIndex = -1;
    if (IsIdle()) {
        if (startRequest) StartCapture();
    } else {
        if (stopRequest) {
            CancelCapture();
        } else if (p.state > 1) {
            Collect(p);
        }
        bestIndex = BestQuadrant(bestCount);
    }
    Dispatch(bestIndex, bestCount);
}

void DspCalibrate::StartCapture() {
    startRequest = false;
    backup.M(active);
    ResetAreas();
    Memory* memory = Memory::getInstance();
    memory->calibCountTL = 0;
    memory->calibCountTR = 0;
    memory->calibCountBL = 0;
    cancelled = false;
    state = 2;
}

void DspCalibrate::CancelCapture() {
    stopRequest = false;
    cancelled = true;
    active.M(backup);
    Orient();  // also zeroes the three counts
    ResetAreas();
    SetIdleState();
}

void DspCalibrate::ResetAreas() {
    centre.Lock(false);
    centre.SaveClear();
    for (DspCalibrateArea& quadrant : quadrants) {
        quadrant.Lock(false);
        quadrant.SaveClear();
    }
}

void DspCalibrate::Collect(PointerAB const& p) {
    if (centre.IsInside(p)) {
        centre.SaveIfInside(p);
        // Cancels at the next step, so the host sees this step's counts once.
        if (centre.GetSaveCount() >= CANCELSAMPLES) stopRequest = true;
    } else if (IsPress()) {
        // The quadrants' open bounds do not overlap: at most one takes p.
        for (DspCalibrateArea& quadrant : quadrants) quadrant.SaveIfInside(p);
    }
}

int DspCalibrate::BestQuadrant(int& bestCount) const {
    int bestIndex = -1;
    for (int i = 0; i < 4; ++i) {
        const int count = quadrants[i].GetSaveCount();  // 0 for a locked quadrant
        if (count > bestCount) {
            bestCount = count;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void DspCalibrate::Dispatch(int bestIndex, int bestCount) {
    switch (state) {
        case 0:
        case 1:
            break;
        case 2:
            CaptureTopLeft(bestIndex, bestCount);
            break;
        case 3:
            CaptureTopRight(bestIndex, bestCount);
            break;
        case 4:
            CaptureBottomLeft(bestIndex, bestCount);
            break;
        default:
            state = 0;
            break;
    }
}

bool DspCalibrate::TakeTarget(int bestIndex, int bestCount, float& sa, float& sb) {
    if (bestCount < TARGETSAMPLES || bestIndex < 0) return false;
    // Locking freezes the sums, so the averages read are those of the target.
    quadrants[bestIndex].Lock(true);
    sa = quadrants[bestIndex].GetAveSA();
    sb = quadrants[bestIndex].GetAveSB();
    return true;
}

void DspCalibrate::ClearQuadrants() {
    for (DspCalibrateArea& quadrant : quadrants) quadrant.SaveClear();  // locked ones keep theirs
}

void DspCalibrate::CaptureTopLeft(int bestIndex, int bestCount) {
    Memory* memory = Memory::getInstance();
    memory->calibCountTL = bestCount;
    if (!TakeTarget(bestIndex, bestCount, memory->Calib_Ref_TL_SA, memory->Calib_Ref_TL_SB)) return;
    ClearQuadrants();
    // Top right and bottom left must lie beside top left, never across.
    quadrants[bestIndex ^ 3].Lock(true);
    memory->calibCountTL = 0;
    memory->calibCountTR = 1;
    state = 3;
}

void DspCalibrate::CaptureTopRight(int bestIndex, int bestCount) {
    Memory* memory = Memory::getInstance();
    // At least 1, so the host can tell this target is under way.
    memory->calibCountTR = bestCount > 1 ? bestCount : 1;
    if (!TakeTarget(bestIndex, bestCount, memory->Calib_Ref_TR_SA, memory->Calib_Ref_TR_SB)) return;
    ClearQuadrants();
    memory->calibCountTR = 0;
    memory->calibCountBL = 1;
    state = 4;
}

void DspCalibrate::CaptureBottomLeft(int bestIndex, int bestCount) {
    Memory* memory = Memory::getInstance();
    memory->calibCountBL = bestCount > 1 ? bestCount : 1;
    if (!TakeTarget(bestIndex, bestCount, memory->Calib_Ref_BL_SA, memory->Calib_Ref_BL_SB)) return;
    Calibrate();  // zeroes the counts and leaves the engine idle
    backup.M(active);
    memory->calibDone = 1;
}

void DspCalibrate::SetIdleState() {
    state = active.IsIdentity() ? 0 : 1;
}

void DspCalibrate::Calibrate() {
    const Memory* memory = Memory::getInstance();
    const float ta = memory->Calib_Ref_TL_SA, tb = memory->Calib_Ref_TL_SB;
    const float ra = memory->Calib_Ref_TR_SA, rb = memory->Calib_Ref_TR_SB;
    const float la = memory->Calib_Ref_BL_SA, lb = memory->Calib_Ref_BL_SB;
    const float tx = memory->Calib_Ref_TL_SX, ty = memory->Calib_Ref_TL_SY;
    const float rx = memory->Calib_Ref_TR_SX, ry = memory->Calib_Ref_TR_SY;
    const float lx = memory->Calib_Ref_BL_SX, ly = memory->Calib_Ref_BL_SY;
    // Both sides map the parameter point (u, v, 1) to TL + u(TR - TL) + v(BL - TL),
    // so screen * inverse(sensor) takes each sensor reference to its screen point.
    screenReference.M(rx - tx, lx - tx, tx, ry - ty, ly - ty, ty, 0.0f, 0.0f, 1.0f);
    sensorReference.M(ra - ta, la - ta, ta, rb - tb, lb - tb, tb, 0.0f, 0.0f, 1.0f);
    inverseSensorReference.Inv(sensorReference);
    product.Mult(screenReference, inverseSensorReference);
    active.M(product);
    Orient();
    SetIdleState();
}

void DspCalibrate::Orient() {
    Memory* memory = Memory::getInstance();
    memory->calibCountTL = 0;
    memory->calibCountTR = 0;
    memory->calibCountBL = 0;
    inverseActive.Inv(active);
    inverseActive.Mult(0.0f, 0.0f, 1.0f, probeTopLeft);
    inverseActive.Mult(0.0f, 1.0f, 1.0f, probeBottomLeft);
    const float dA = std::fabs(probeTopLeft[0] - probeBottomLeft[0]);
    const float dB = std::fabs(probeTopLeft[1] - probeBottomLeft[1]);
    // The screen's left edge runs along the sensor line that changes most
    // between its two ends; a tie goes to line B.
    if (dA > dB) {
        orientation = probeBottomLeft[0] > probeTopLeft[0] ? 1 : 2;
    } else {
        orientation = probeBottomLeft[1] > probeTopLeft[1] ? 3 : 4;
    }
}

void DspCalibrate::PostRead() {
    Calibrate();
    SetIdleState();
}

void DspCalibrate::Map(PointerAB const& in, PointerXY& out) const {
    out.Copy(in);
    active.MultPXY(in.a, in.b, 1.0f, out);
}
