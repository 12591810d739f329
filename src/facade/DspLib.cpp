// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "DspLib.h"

#include <utility>

#include "DspCalibrate.h"
#include "Memory.h"
#include "SignalTapWriter.h"

// Gives the host one shared entry point for processing frames, changing settings and running a
// calibration. A frame is compacted in place, pushed through the processing chain and answered
// with outData. Settings and calibration flags live in Memory, which DspCalibrate works from as
// well, so the calibration calls here mostly set or read flags there. The frame size is the
// exception: it is cached in this object and has to follow MaxSize.
DspLib* DspLib::instance = nullptr;

DspLib::DspLib() {
    // Loading comes first: the frame size and the references Calibrate() builds its matrix from
    // are both read out of Memory.
    Memory::getInstance()->loadConfig();
    frameSize = Memory::getInstance()->MaxSize;
    DspCalibrate::getInstance()->Calibrate();
}

DspLib* DspLib::getInstance() {
    if (instance == nullptr) instance = new DspLib();
    return instance;
}

int DspLib::GetFrameSize() const {
    return frameSize;
}

int DspLib::requiredBufferSize(int frameSize) {
    // Counts the bytes reorder() touches, not just the readings: 16 readings sit behind a margin
    // of (40 - 16) / 2 = 12, so 28 bytes are needed.
    if (frameSize >= 16 && frameSize <= 39) return frameSize + (40 - frameSize) / 2;
    if (frameSize == 56) return 64;
    return frameSize > 0 ? frameSize : 0;
}

void DspLib::reorder(unsigned char* frame) const {
    const int m = frameSize;
    if (m >= 16 && m <= 39) {
        // Moves the m readings centred in a 40-byte line to the front.
        const int h = (40 - m) / 2;
        // Going upwards, position i + h still holds its original reading when its turn comes, even
        // where the two ranges overlap. The displaced bytes end up behind the readings.
        for (int i = 0; i < m; ++i) std::swap(frame[i], frame[i + h]);
    } else if (m == 56) {
        // Closes the gap at 28 to 35: the second 28 readings move from 36..63 to 28..55. The
        // ranges overlap, so the copy must run upwards to read each byte before it is overwritten.
        for (int i = 36; i <= 63; ++i) frame[i - 8] = frame[i];
    }
}

dspOutData DspLib::process(unsigned char* frame) {
    // A refused frame yields the previous output again. An accepted one is rearranged in the
    // caller's own buffer, which must hold requiredBufferSize() bytes because this overload cannot
    // check its length.
    if (frame == nullptr) return outData;
    reorder(frame);
    Push(frameSize, 1, frame);
    updateHistory();
    // Runs after Push() and updateHistory(), so the tap is filled from the state they leave for
    // this frame.
    if (wren::detail::attachedTap != nullptr)
        wren::detail::fillTap(*this, *this, outData, *wren::detail::attachedTap);
    return outData;
}

dspOutData DspLib::process(unsigned char* frame, int length) {
    if (frame == nullptr || length < requiredBufferSize(frameSize)) return outData;
    return process(frame);
}

void DspLib::setConfig(dspConfig config) {
    Memory* memory = Memory::getInstance();
    memory->EventEnable = config.EventEnable;
    memory->MaxSize = config.MaxSize;
    memory->Split0 = config.Split0;
    memory->Split1 = config.Split1;
    memory->Sensitivity = config.Sensitivity;
    memory->Threshold = config.Threshold;
    memory->edgeStretchLeft = config.edgeStretchLeft;
    memory->edgeStretchTop = config.edgeStretchTop;
    memory->edgeStretchRight = config.edgeStretchRight;
    memory->edgeStretchBottom = config.edgeStretchBottom;
    memory->Calib_Ref_TL_SA = config.Calib_Ref_TL_SA;
    memory->Calib_Ref_TL_SB = config.Calib_Ref_TL_SB;
    memory->Calib_Ref_TR_SA = config.Calib_Ref_TR_SA;
    memory->Calib_Ref_TR_SB = config.Calib_Ref_TR_SB;
    memory->Calib_Ref_BL_SA = config.Calib_Ref_BL_SA;
    memory->Calib_Ref_BL_SB = config.Calib_Ref_BL_SB;
    memory->writeFile();
    // Must follow the stores above, since the matrix is rebuilt from the references now in Memory.
    DspCalibrate::getInstance()->Calibrate();
    frameSize = config.MaxSize;
}

void DspLib::getConfig(dspConfig* config) {
    if (config == nullptr) return;
    const Memory* memory = Memory::getInstance();
    // Low-order byte of each setting: a stored 200 reads back as -56.
    auto low = [](int value) {
        return static_cast<signed char>(static_cast<unsigned char>(value & 0xff));
    };
    config->EventEnable = low(memory->EventEnable);
    config->MaxSize = low(memory->MaxSize);
    config->Split0 = low(memory->Split0);
    config->Split1 = low(memory->Split1);
    config->Sensitivity = low(memory->Sensitivity);
    config->Threshold = low(memory->Threshold);
    config->edgeStretchLeft = low(memory->edgeStretchLeft);
    config->edgeStretchTop = low(memory->edgeStretchTop);
    config->edgeStretchRight = low(memory->edgeStretchRight);
    config->edgeStretchBottom = low(memory->edgeStretchBottom);
    config->Calib_Ref_TL_SA = memory->Calib_Ref_TL_SA;
    config->Calib_Ref_TL_SB = memory->Calib_Ref_TL_SB;
    config->Calib_Ref_TR_SA = memory->Calib_Ref_TR_SA;
    config->Calib_Ref_TR_SB = memory->Calib_Ref_TR_SB;
    config->Calib_Ref_BL_SA = memory->Calib_Ref_BL_SA;
    config->Calib_Ref_BL_SB = memory->Calib_Ref_BL_SB;
}

void DspLib::setOutData(int touchCount, float x1, float y1, int state1, float x2, float y2,
                        int state2) {
    // What stands in outData is what process() returns, also for a frame it refuses.
    outData.x1 = x1;
    outData.y1 = y1;
    outData.state1 = state1;
    outData.x2 = x2;
    outData.y2 = y2;
    outData.state2 = state2;
    outData.touchCount = touchCount;
}

void DspLib::startCalibrate() {
    // Only raises a flag: DspCalibrate::PollSlow() picks it up, and the capture begins with the
    // next pointer pushed after that.
    Memory::getInstance()->calibRequest = 1;
}

void DspLib::getCalibrateData(unsigned char* out) {
    if (out == nullptr) return;
    const Memory* memory = Memory::getInstance();
    // The first nonzero count names the target under way. Once top left is locked its count is 0
    // and top right's is 1, so the bytes read 1, 1. With all three at zero, out[0] and out[1] keep
    // what the caller put there.
    if (memory->calibCountTL != 0) {
        out[0] = 0;
        out[1] = static_cast<unsigned char>(memory->calibCountTL & 0xff);
    } else if (memory->calibCountTR != 0) {
        out[0] = 1;
        out[1] = static_cast<unsigned char>(memory->calibCountTR & 0xff);
    } else if (memory->calibCountBL != 0) {
        out[0] = 2;
        out[1] = static_cast<unsigned char>(memory->calibCountBL & 0xff);
    }
    out[2] = memory->calibDone != 0 ? 1 : 0;
}

void DspLib::stopCalibrate() {
    Memory* memory = Memory::getInstance();
    memory->calibDone = 0;
    memory->calibStop = 1;
    memory->writeFile();
    // Rebuilds the matrix from the references in Memory and leaves the state machine idle. If the
    // poll still finds it idle, calibStop merely drops a pending start request.
    DspCalibrate::getInstance()->Calibrate();
}
