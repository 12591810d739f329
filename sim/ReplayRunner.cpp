// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "ReplayRunner.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>

#include <wren/DspCalibrate.h>
#include <wren/DspLib.h>
#include <wren/Memory.h>

namespace wren::sim {

namespace {

// Replays one capture through the process-wide DspLib and Memory singletons. start() has to
// succeed before the first step(): it writes the settings file, points Memory at it, builds the
// library, then adjusts the live Memory fields and sizes the frame buffer. Each step() sets the
// clock, runs one frame through that buffer and then polls a requested calibration, whose result
// collects in outcome.
bool replayed = false;  // the library's singletons can be built only once per process

}  // namespace

bool ReplayRunner::start(const CaptureHeader& h, const ReplaySettings& settings,
                         std::string* error) {
    if (replayed || DspLib::instance != nullptr) {
        if (error) *error = "the library has already run in this process";
        return false;
    }
    // Settings that appear twice take their last value, so the capture's
    // frame layout appended here wins over the base file's.
    std::string text = settings.baseSettings;
    // Without this, a base text ending in "A=1" would run into the next key as "A=1MaxSize=...".
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "MaxSize=" + std::to_string(h.frameSize) + "\n";
    text += "Split0=" + std::to_string(h.split0) + "\n";
    text += "Split1=" + std::to_string(h.split1) + "\n";
    {
        std::ofstream file(settings.settingsPath, std::ios::binary | std::ios::trunc);
        file << text;
        // Closed before the check so that a failure while flushing buffered text, such as a full
        // disk, is caught too.
        file.close();
        if (!file) {
            if (error) *error = "cannot write the settings file " + settings.settingsPath;
            return false;
        }
    }
    // Set only once the file is written, so a failed write leaves the process free to call start()
    // again.
    replayed = true;
    header = h;
    clock.emplace(0);
    Memory::setFilePath(settings.settingsPath.c_str());
    DspLib* lib = DspLib::getInstance();
    Memory* memory = Memory::getInstance();

    // An explicit 1 or 2 wins; otherwise a capture marked 2 gives 2 and anything else gives 1, so
    // settings 0 with capture 0 ends as 1.
    mode = settings.senseMode == 1 || settings.senseMode == 2 ? settings.senseMode
           : h.senseMode == 2                                 ? 2
                                                              : 1;
    memory->senseMode = mode;
    applyMemorySettings(settings.memorySettings, *memory);
    // Read back because a named setting may just have changed it, and senseMode() must report the
    // value in force.
    mode = memory->senseMode;

    const float* screenX[3] = {&memory->Calib_Ref_TL_SX, &memory->Calib_Ref_TR_SX,
                               &memory->Calib_Ref_BL_SX};
    const float* screenY[3] = {&memory->Calib_Ref_TL_SY, &memory->Calib_Ref_TR_SY,
                               &memory->Calib_Ref_BL_SY};
    float* sensorA[3] = {&memory->Calib_Ref_TL_SA, &memory->Calib_Ref_TR_SA,
                         &memory->Calib_Ref_BL_SA};
    float* sensorB[3] = {&memory->Calib_Ref_TL_SB, &memory->Calib_Ref_TR_SB,
                         &memory->Calib_Ref_BL_SB};
    // Copied after the named settings are applied, so the outcome holds the targets actually used,
    // in the order top-left, top-right, bottom-left.
    for (int i = 0; i < 3; ++i) {
        outcome.screenX[i] = *screenX[i];
        outcome.screenY[i] = *screenY[i];
    }
    // This replaces sensor references from the settings file or the named settings.
    if (settings.calibrationFromLayout && h.hasLayout && !h.calibrationRun) {
        for (int i = 0; i < 3; ++i) {
            double a = 0.0;
            double b = 0.0;
            h.layout.toSensor(*screenX[i], *screenY[i], &a, &b);
            *sensorA[i] = static_cast<float>(a);
            *sensorB[i] = static_cast<float>(b);
        }
        DspCalibrate::getInstance()->PostRead();
    }
    if (h.calibrationRun) {
        lib->startCalibrate();
        outcome.requested = true;
    }
    // Large enough for both the library's need and the capture's frame, so a full recorded frame
    // is never cut.
    const int size = std::max(DspLib::requiredBufferSize(lib->GetFrameSize()), h.frameBytes);
    buffer.assign(static_cast<std::size_t>(size), 0);
    return true;
}

dspOutData ReplayRunner::step(const CaptureFrame& frame) {
    if (clock) clock->setUs(frame.timestampUs);  // no clock of ours before start()
    // Bytes the capture does not carry (a recorded frame shorter than the
    // facade's scratch area) are zero.
    const std::size_t carried = std::min(buffer.size(), frame.bytes.size());
    std::memcpy(buffer.data(), frame.bytes.data(), carried);
    // The buffer is reused between frames: with 100 bytes and a 60-byte frame, bytes 60 to 99
    // would otherwise still hold older data.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(carried), buffer.end(), 0);
    const dspOutData out =
        DspLib::getInstance()->process(buffer.data(), static_cast<int>(buffer.size()));
    // Runs before the increment, so doneFrame is the zero-based index of the frame just processed.
    followCalibration();
    ++frameIndex;
    return out;
}

// Polls until the third progress entry is non-zero, then stops the calibration and copies the
// references out of Memory. The done flag makes later calls return at once, so the stop happens
// once and the captured values stay as they were.
void ReplayRunner::followCalibration() {
    if (!outcome.requested || outcome.done) return;
    unsigned char progress[3] = {0, 0, 0};
    DspLib* lib = DspLib::getInstance();
    lib->getCalibrateData(progress);
    if (progress[2] == 0) return;
    lib->stopCalibrate();
    outcome.done = true;
    outcome.doneFrame = frameIndex;
    const Memory* memory = Memory::getInstance();
    outcome.sensorA[0] = memory->Calib_Ref_TL_SA;
    outcome.sensorB[0] = memory->Calib_Ref_TL_SB;
    outcome.sensorA[1] = memory->Calib_Ref_TR_SA;
    outcome.sensorB[1] = memory->Calib_Ref_TR_SB;
    outcome.sensorA[2] = memory->Calib_Ref_BL_SA;
    outcome.sensorB[2] = memory->Calib_Ref_BL_SB;
}

}  // namespace wren::sim
