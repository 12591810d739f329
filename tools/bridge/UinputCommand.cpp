// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "UinputCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wren/DspLib.h>
#include "BridgeSession.h"
#include "CommandSupport.h"
#include "EvemuWriter.h"
#include "ShutdownSignals.h"
#include "TouchEventMapper.h"
#include "UinputDevice.h"

namespace wren::tools {

namespace {

int fail(int code, const std::string& message) {
    printError("uinput", message);
    return code;
}

// Frames through the library into the sink until the input ends, a signal
// asks for a stop or something fails; then every contact is released.
int pump(FrameSource& source, DspLib& library, EventSink& sink) {
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(BridgeSession::bufferBytes(source.frameBytes())));
    TouchEventMapper mapper;
    std::string error;
    std::int64_t lastUs = 0;
    int code = 0;
    while (!ShutdownSignals::requested()) {
        std::int64_t timeUs = 0;
        const FrameSource::Status status = source.next(buffer.data(), &timeUs, &error);
        if (status == FrameSource::Status::End) {
            break;
        }
        if (status != FrameSource::Status::Frame) {
            code = fail(1, error);
            break;
        }
        lastUs = timeUs;
        const dspOutData out = library.process(buffer.data(), static_cast<int>(buffer.size()));
        const int count = mapper.map(out);
        if (count > 0 && !sink.write(mapper.events(), count, timeUs, &error)) {
            code = fail(1, error);
            break;
        }
    }
    const int count = mapper.releaseAll();
    if (count > 0 && !sink.write(mapper.events(), count, lastUs, &error) && code == 0) {
        code = fail(1, error);
    }
    return code;
}

}  // namespace

int runUinput(const UinputOptions& options) {
    if (options.input.empty() == options.scenario.empty()) {
        return fail(2, "give exactly one of --input PATH and --simulate SCENARIO");
    }
    if (!options.output.empty() && !options.dryRun) {
        return fail(2, "--output only applies to --dry-run");
    }

    std::vector<sim::MemorySetting> settings;
    std::string problem;
    if (!options.memory.resolve(&settings, &problem)) {
        return fail(2, problem);
    }
    BridgeSession session("uinput");
    session.setMemorySettings(std::move(settings));
    ShutdownSignals signals;
    std::unique_ptr<FrameSource> source;
    const int prepared =
        options.scenario.empty()
            ? session.openLive(options.input, options.frameSize, options.config, options.senseMode,
                               &source)
            : session.openScenario(options.scenario, options.frameSize, options.config,
                                   options.senseMode, !options.dryRun, &source);
    if (prepared != 0 || source == nullptr) {
        return prepared;  // 0 without a source: stopped before the input opened
    }

    const std::string name =
        options.deviceName.empty() ? std::string(UinputDevice::kDefaultName) : options.deviceName;
    std::string error;
    if (options.dryRun) {
        std::FILE* out = stdout;
        const bool toFile = !options.output.empty() && options.output != "-";
        if (toFile) {
            out = std::fopen(options.output.c_str(), "w");
            if (out == nullptr) {
                return fail(1, "cannot write " + options.output + ": " + std::strerror(errno));
            }
        }
        EvemuWriter writer(out);
        int code = writer.writeHeader(name.c_str(), &error)
                       ? pump(*source, session.library(), writer)
                       : fail(1, error);
        if (toFile && std::fclose(out) != 0 && code == 0) {
            code = fail(1, "cannot write " + options.output + ": " + std::strerror(errno));
        }
        return code;
    }

    UinputDevice device;
    if (!device.create(name.c_str(), &error)) {
        return fail(1, error);
    }
    const std::string node = device.devnode();
    std::printf("wren uinput: created \"%s\"%s%s\n", name.c_str(), node.empty() ? "" : " at ",
                node.c_str());
    std::fflush(stdout);
    const int code = pump(*source, session.library(), device);
    device.destroy();
    return code;
}

}  // namespace wren::tools
