// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
// A whole host session decided by the input: frames of any size and content,
// clock steps (backwards and across midnight included), setConfig records
// with any bytes, direct writes of the store fields a host may touch (NaN and
// infinities included), calibration calls and a switch of profile (the
// defaults, --profile robust or --profile quality; each input starts at the
// defaults). After every frame the output record must hold states 0..2 and a
// touch count 0..2.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DspLib.h"
#include "FrameClock.h"
#include "FuzzInput.h"
#include "Memory.h"
#include "MemoryFields.h"
#include "ScratchSettings.h"

namespace {

wren::sim::FrameClock& sessionClock() {
    static wren::sim::FrameClock instance(wren::sim::FrameClock::kSessionStartUs);
    return instance;
}

// Moves the session's clock; gettimeofday never reports a time before the
// epoch, so neither does this one.
void stepClock(std::int64_t us) {
    sessionClock().advanceUs(us);
    if (sessionClock().us() < 0) sessionClock().setUs(0);
}

void check(const dspOutData& out) {
    const bool ok = out.state1 >= 0 && out.state1 <= 2 && out.state2 >= 0 && out.state2 <= 2 &&
                    out.touchCount >= 0 && out.touchCount <= 2;
    if (!ok) {
        std::fprintf(stderr, "bad output: states %d %d, count %d\n", out.state1, out.state2,
                     out.touchCount);
        std::abort();
    }
}

float anyFloat(FuzzInput& in) {
    switch (in.take<std::uint8_t>() % 6) {
        case 0:
            return __builtin_nanf("");
        case 1:
            return __builtin_inff();
        case 2:
            return -__builtin_inff();
        case 3:
            return static_cast<float>(in.take<std::int8_t>()) / 64.0f;
        default:
            return in.take<float>();
    }
}

void writeField(FuzzInput& in) {
    Memory* memory = Memory::getInstance();
    switch (in.take<std::uint8_t>() % 8) {
        case 0:
            memory->senseMode = in.take<std::int8_t>() % 4;
            break;
        case 1:
            memory->areaMode = in.take<std::int8_t>() % 4;
            break;
        case 2:
            memory->areaLeft = anyFloat(in);
            break;
        case 3:
            memory->areaTop = anyFloat(in);
            break;
        case 4:
            memory->areaRight = anyFloat(in);
            break;
        case 5:
            memory->areaBottom = anyFloat(in);
            break;
        case 6:
            memory->smoothRadius = anyFloat(in);
            break;
        default:
            memory->smoothTime = anyFloat(in);
            break;
    }
}

// The settings of each profile, resolved once ([0]: none), and every field
// any of them sets at its default, which a switch applies first.
struct Profiles {
    std::vector<wren::sim::MemorySetting> settings[3];
    std::vector<wren::sim::MemorySetting> defaults;
};

const Profiles& profiles() {
    static const Profiles instance = [] {
        Profiles p;
        const char* names[3] = {"", "robust", "quality"};
        std::string error;
        for (int k = 0; k < 3; ++k) {
            if (!wren::sim::resolveMemorySettings(names[k], {}, &p.settings[k], &error)) {
                std::fprintf(stderr, "profile %s: %s\n", names[k], error.c_str());
                std::abort();
            }
        }
        for (const wren::sim::MemorySetting& setting : p.settings[2]) {
            wren::sim::MemorySetting reset = setting;
            reset.value = setting.field->defaultValue;
            p.defaults.push_back(reset);
        }
        return p;
    }();
    return instance;
}

// The defaults, then the profile's settings; the stages take them up at the
// next slow poll, as they take a host's changes.
void switchProfile(int profile) {
    Memory& memory = *Memory::getInstance();
    wren::sim::applyMemorySettings(profiles().defaults, memory);
    wren::sim::applyMemorySettings(profiles().settings[profile], memory);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::string path = scratchSettingsPath("session");
    Memory::setFilePath(path.c_str());
    std::atexit([] { unlink(Memory::getFilePath()); });
    sessionClock();
    DspLib::getInstance();
    profiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DspLib* lib = DspLib::getInstance();
    FuzzInput in(data, size);
    switchProfile(0);
    // Room for the largest frame plus the bytes the reordering may touch.
    std::uint8_t frame[320];
    while (!in.empty()) {
        switch (in.take<std::uint8_t>() % 11) {
            case 0:
            case 1:
            case 2:
            case 3: {  // frames dominate a session
                const int repeat = 1 + in.take<std::uint8_t>() % 16;
                in.takeBytes(frame, sizeof frame);
                for (int i = 0; i < repeat; ++i) {
                    stepClock(10000);
                    std::uint8_t copy[sizeof frame];
                    __builtin_memcpy(copy, frame, sizeof frame);
                    check(lib->process(copy, static_cast<int>(sizeof copy)));
                }
                break;
            }
            case 4:
                stepClock(static_cast<std::int64_t>(in.take<std::int16_t>()) * 1000);
                break;
            case 5:
                stepClock(static_cast<std::int64_t>(in.take<std::int8_t>()) * 3600LL * 1000000LL);
                break;
            case 6: {
                dspConfig config;
                in.takeBytes(reinterpret_cast<std::uint8_t*>(&config), sizeof config);
                lib->setConfig(config);
                break;
            }
            case 7:
                writeField(in);
                break;
            case 8:
                lib->startCalibrate();
                break;
            case 10:
                switchProfile(in.take<std::uint8_t>() % 3);
                break;
            default: {
                std::uint8_t out[3];
                lib->getCalibrateData(out);
                if (in.take<std::uint8_t>() % 2) lib->stopCalibrate();
                break;
            }
        }
    }
    return 0;
}
