// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "BridgeSession.h"

#include <algorithm>

#include <wren/DspLib.h>
#include <wren/Memory.h>
#include "CaptureFrameSource.h"
#include "CommandSupport.h"
#include "LiveFrameSource.h"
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
                                int senseMode) {
    std::string error;
    // The settings path must be set before the library first reads its file.
    if (!settings.select(config, fallback, &error)) {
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

}  // namespace wren::tools
