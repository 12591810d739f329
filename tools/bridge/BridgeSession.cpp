// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BridgeSession.h"

#include <algorithm>

#include <wren/DspLib.h>
#include <wren/Memory.h>
#include <cstring>
#include <istream>

#include "CaptureFrameSource.h"
#include "CaptureReader.h"
#include "CaptureSettings.h"
#include "CommandSupport.h"
#include "FdStream.h"
#include "LiveFrameSource.h"
#include "NumberText.h"
#include "ScenarioCapture.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

// The frame sizes the library splits (MaxSize).
constexpr int kMinFrameSize = 9;
constexpr int kMaxFrameSize = 256;

}  // namespace

int BridgeSession::fail(int code, const std::string& message) const {
    printError(command, message);
    return code;
}

int BridgeSession::bufferBytes(int inputFrameBytes) {
    const int frameSize = DspLib::getInstance()->GetFrameSize();
    return std::max({inputFrameBytes, DspLib::requiredBufferSize(frameSize), 1});
}

int BridgeSession::startLibrary(const std::string& config, SettingsScope::Kind fallback,
                                int senseMode, const std::string& extraSettings) {
    std::string error;
    // The settings path must be set before the library first reads its file.
    if (!settings.select(config, fallback, &error) ||
        (!extraSettings.empty() && !settings.append(extraSettings, &error))) {
        return fail(2, error);
    }
    if (fallback != SettingsScope::Kind::Temporary && !settings.fileExisted()) {
        printError(command, "settings file " + settingsPath() +
                                " does not exist; starting from the built-in defaults");
    }
    lib = DspLib::getInstance();
    if (senseMode != 0) {
        Memory::getInstance()->senseMode = senseMode;
    }
    return 0;
}

int BridgeSession::checkFrameSize(int frameSize) const {
    // What arrives per scan is the whole buffer the library works on: MaxSize
    // bytes, except for the sizes whose readings the library first moves into
    // place from a longer frame (16..39 and 56), where a frame of only
    // MaxSize bytes would leave part of the readings stale.
    const int inForce = lib->GetFrameSize();
    const int expected = DspLib::requiredBufferSize(inForce);
    if (inForce < kMinFrameSize || inForce > kMaxFrameSize) {
        return fail(2, settingsPath() + " has MaxSize=" + std::to_string(inForce) +
                           ", which is no frame size the library takes (" +
                           std::to_string(kMinFrameSize) + ".." + std::to_string(kMaxFrameSize) +
                           "); set MaxSize there to the samples per frame");
    }
    if (frameSize == expected) {
        return 0;
    }
    return fail(2, "frame size " + std::to_string(frameSize) + " does not match the settings (" +
                       settingsPath() + " has MaxSize=" + std::to_string(inForce) +
                       ", which takes frames of " + std::to_string(expected) +
                       " bytes); pass --frame-size " + std::to_string(expected) +
                       " or change MaxSize there");
}

int BridgeSession::checkSplit() const {
    // The library silently ignores frames whose split does not fit; a bridge
    // that never reports a touch would be much harder to diagnose.
    const Memory* memory = Memory::getInstance();
    const int length = lib->GetFrameSize();
    const int s0 = memory->Split0;
    const int s1 = memory->Split1;
    const bool fits = length > 8 && length <= 256 && s0 > 0 && s0 < length && s1 > 0 &&
                      s1 < length && s0 <= length - s1 && s0 + (length - s0 - s1) > 5 && s1 > 5;
    if (fits) {
        return 0;
    }
    return fail(2, "the settings in " + settingsPath() + " (MaxSize=" + std::to_string(length) +
                       ", Split0=" + std::to_string(s0) + ", Split1=" + std::to_string(s1) +
                       ") do not describe a frame the library can split; every frame would be "
                       "ignored");
}

int BridgeSession::openLive(const std::string& path, int frameSize, const std::string& config,
                            int senseMode, std::unique_ptr<FrameSource>* source) {
    // Checked before the settings are touched: a live input has no size of
    // its own to fall back on.
    if (frameSize <= 0) {
        return fail(2, "--frame-size is required with --input");
    }
    int code = startLibrary(config, SettingsScope::Kind::Deployed, senseMode);
    if (code == 0) code = checkFrameSize(frameSize);
    if (code == 0) code = checkSplit();
    if (code != 0) {
        return code;
    }
    sim::applyMemorySettings(memorySettings, *Memory::getInstance());
    auto live = std::make_unique<LiveFrameSource>();
    live->setReaderOptions(readerOptions);
    std::string error;
    if (!live->open(path, frameSize, ShutdownSignals::flag(), &error)) {
        return ShutdownSignals::requested() ? 0 : fail(1, error);
    }
    *source = std::move(live);
    return 0;
}

int BridgeSession::openScenario(const std::string& name, int frameSize, const std::string& config,
                                int senseMode, bool paced, std::unique_ptr<FrameSource>* source,
                                const ScenarioCapture::Adjust& adjust) {
    int code = startLibrary(config, SettingsScope::Kind::Temporary, 0);
    if (code == 0 && frameSize != 0) code = checkFrameSize(frameSize);
    if (code == 0) code = checkSplit();
    if (code != 0) {
        return code;
    }
    const Memory* memory = Memory::getInstance();
    sim::Capture capture;
    int scenarioMode = 0;
    std::string error;
    if (!ScenarioCapture::build(name, lib->GetFrameSize(), memory->Split0, memory->Split1, &capture,
                                &scenarioMode, &error, adjust)) {
        return fail(2, error);
    }
    const int mode = senseMode != 0 ? senseMode : scenarioMode;
    if (mode == 1 || mode == 2) {
        Memory::getInstance()->senseMode = mode;
    }
    sim::applyMemorySettings(memorySettings, *Memory::getInstance());
    auto frames = std::make_unique<CaptureFrameSource>(std::move(capture));
    frames->setPaced(paced);
    *source = std::move(frames);
    return 0;
}

namespace {

bool readCapture(const std::string& path, sim::Capture* capture, std::string* error) {
    FdInput input;
    if (!input.open(path, ShutdownSignals::flag(), error)) return false;
    std::istream in(&input);
    sim::CaptureError why;
    if (!sim::CaptureReader::readAll(in, capture, &why)) {
        if (error)
            *error = path + ": " + (input.failed() ? std::strerror(input.error()) : why.message());
        return false;
    }
    if (capture->frames.empty()) {
        if (error) *error = path + ": the capture holds no frames";
        return false;
    }
    return true;
}

// A simulated capture carries no settings; as replay does, the library then
// gets the calibration the capture's layout implies, as if the device had
// been calibrated perfectly: the sensor references of the default targets,
// as settings-file lines.
std::string layoutCalibration(const sim::CaptureHeader& header) {
    const Memory* m = Memory::getInstance();  // the defaults: the library has not started
    struct Target {
        const char* name;
        float x;
        float y;
    };
    const Target targets[3] = {{"TL", m->Calib_Ref_TL_SX, m->Calib_Ref_TL_SY},
                               {"TR", m->Calib_Ref_TR_SX, m->Calib_Ref_TR_SY},
                               {"BL", m->Calib_Ref_BL_SX, m->Calib_Ref_BL_SY}};
    std::string text;
    for (const Target& t : targets) {
        double a = 0.0;
        double b = 0.0;
        header.layout.toSensor(t.x, t.y, &a, &b);
        text += std::string("Calib_Ref_") + t.name + "_SA=";
        sim::appendNumber(text, static_cast<float>(a));
        text += std::string("\nCalib_Ref_") + t.name + "_SB=";
        sim::appendNumber(text, static_cast<float>(b));
        text += "\n";
    }
    return text;
}

}  // namespace

int BridgeSession::openCapture(const std::string& path, int frameSize, const std::string& config,
                               int senseMode, bool paced, std::unique_ptr<FrameSource>* source) {
    sim::Capture capture;
    std::string fileText;
    std::vector<sim::MemorySetting> fields;
    std::string error;
    if (!readCapture(path, &capture, &error) ||
        !settingsFromCapture(capture.header.settings, &fileText, &fields, &error)) {
        return ShutdownSignals::requested() ? 0 : fail(1, error);
    }
    const sim::CaptureHeader& header = capture.header;
    // The capture's settings unless --config names others; its frame layout
    // always, as the frames were made for it.
    std::string text = config.empty() ? fileText : "";
    if (config.empty() && header.settings.empty() && header.hasLayout && !header.calibrationRun) {
        text += layoutCalibration(header);
    }
    text += "MaxSize=" + std::to_string(header.frameSize) +
            "\nSplit0=" + std::to_string(header.split0) +
            "\nSplit1=" + std::to_string(header.split1) + "\n";
    int code = startLibrary(config, SettingsScope::Kind::Temporary, 0, text);
    if (code == 0 && frameSize != 0 && frameSize != header.frameBytes) {
        code = fail(2, "--frame-size " + std::to_string(frameSize) +
                           " does not match the "
                           "capture's " +
                           std::to_string(header.frameBytes) + " bytes per frame");
    }
    if (code == 0) code = checkSplit();
    if (code != 0) {
        return code;
    }
    Memory* memory = Memory::getInstance();
    if (header.senseMode != 0) memory->senseMode = header.senseMode;
    for (const sim::MemorySetting& field : fields) {
        if (senseMode == 0 || std::string(field.field->name) != "senseMode") field.apply(*memory);
    }
    if (senseMode != 0) memory->senseMode = senseMode;
    sim::applyMemorySettings(memorySettings, *memory);
    auto frames = std::make_unique<CaptureFrameSource>(std::move(capture));
    frames->setPaced(paced);
    *source = std::move(frames);
    return 0;
}

}  // namespace wren::tools
