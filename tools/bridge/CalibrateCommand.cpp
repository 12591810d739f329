// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CalibrateCommand.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "BridgeSession.h"
#include "CommandSupport.h"
#include "DspCalibrate.h"
#include "DspLib.h"
#include "Memory.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

constexpr int kTargets = 3;
constexpr int kCapturedCount = 101;  // stable samples the library collects per target
const char* const kTargetNames[kTargets] = {"top left", "top right", "bottom left"};

int fail(int code, const std::string& message) {
    printError("calibrate", message);
    return code;
}

// Tells the person which target to touch and how far its capture is: one
// line on stdout per target, a progress bar on stderr when it is a terminal.
class TargetDisplay {
  public:
    TargetDisplay() : bar(::isatty(STDERR_FILENO) == 1) {}

    void show(int target, int count) {
        if (target != shown) {
            finishBar();
            shown = target;
            std::printf("Touch the %s target and hold still (%d of %d)\n", kTargetNames[target],
                        target + 1, kTargets);
            std::fflush(stdout);
            drawn = -1;
        }
        if (bar && count != drawn) {
            drawn = count;
            const int width = 30;
            const int filled = count >= kCapturedCount ? width : count * width / kCapturedCount;
            std::fprintf(stderr, "\r  %-12s [%.*s%*s] %3d%%", kTargetNames[target], filled,
                         "##############################", width - filled, "",
                         count >= kCapturedCount ? 100 : count * 100 / kCapturedCount);
            std::fflush(stderr);
        }
    }

    void finishBar() {
        if (bar && drawn >= 0) {
            std::fputc('\n', stderr);
            drawn = -1;
        }
    }

    int target() const { return shown; }

  private:
    bool bar = false;
    int shown = -1;
    int drawn = -1;
};

void printReferences(const std::string& path, bool temporary) {
    const Memory* m = Memory::getInstance();
    struct Row {
        const char* name;
        float sa, sb, sx, sy;
    };
    const Row rows[kTargets] = {
        {kTargetNames[0], m->Calib_Ref_TL_SA, m->Calib_Ref_TL_SB, m->Calib_Ref_TL_SX,
         m->Calib_Ref_TL_SY},
        {kTargetNames[1], m->Calib_Ref_TR_SA, m->Calib_Ref_TR_SB, m->Calib_Ref_TR_SX,
         m->Calib_Ref_TR_SY},
        {kTargetNames[2], m->Calib_Ref_BL_SA, m->Calib_Ref_BL_SB, m->Calib_Ref_BL_SX,
         m->Calib_Ref_BL_SY},
    };
    if (temporary) {
        std::printf(
            "Calibration stored in a temporary settings file (pass --config FILE to keep "
            "it):\n");
    } else {
        std::printf("Calibration stored in %s:\n", path.c_str());
    }
    for (const Row& r : rows) {
        std::printf("  %-12s sensor a=%.6f b=%.6f  ->  screen x=%.6f y=%.6f\n", r.name,
                    static_cast<double>(r.sa), static_cast<double>(r.sb), static_cast<double>(r.sx),
                    static_cast<double>(r.sy));
    }
}

}  // namespace

int runCalibrate(const CalibrateOptions& options) {
    if (options.input.empty() == !options.simulate) {
        return fail(2, "give exactly one of --input PATH and --simulate");
    }
    std::vector<sim::MemorySetting> settings;
    std::string problem;
    if (!options.memory.resolve(&settings, &problem)) {
        return fail(2, problem);
    }
    BridgeSession session("calibrate");
    session.setMemorySettings(std::move(settings));
    session.setReaderOptions(options.reading.readerOptions("calibrate"));
    ShutdownSignals signals;
    std::unique_ptr<FrameSource> source;
    const int prepared = options.simulate ? session.openScenario("calibration", options.frameSize,
                                                                 options.config, 0, false, &source)
                                          : session.openLive(options.input, options.frameSize,
                                                             options.config, 0, &source);
    if (prepared != 0) {
        return prepared;
    }
    if (source == nullptr) {
        return fail(1, "interrupted; settings left unchanged");
    }

    DspLib& library = session.library();
    const DspCalibrate* engine = DspCalibrate::getInstance();
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(BridgeSession::bufferBytes(source->frameBytes())));
    library.startCalibrate();
    TargetDisplay display;
    display.show(0, 0);

    // out[0] and out[1] are left alone while no target counts, so the start
    // values name the first target at no progress.
    unsigned char progress[3] = {0, 0, 0};
    bool capturing = false;
    std::string error;
    while (!ShutdownSignals::requested()) {
        std::int64_t timeUs = 0;
        const FrameSource::Status status = source->next(buffer.data(), &timeUs, &error);
        if (status == FrameSource::Status::End) {
            break;
        }
        if (status != FrameSource::Status::Frame) {
            display.finishBar();
            return fail(1, error + "; settings left unchanged");
        }
        library.process(buffer.data(), static_cast<int>(buffer.size()));
        library.getCalibrateData(progress);
        if (progress[2] == 1) {
            display.show(kTargets - 1, kCapturedCount);
            display.finishBar();
            library.stopCalibrate();
            // stopCalibrate has written the library's private copy; the
            // settings file itself changes only here.
            if (!session.commitSettings(&error)) {
                return fail(1, error);
            }
            printReferences(session.settingsPath(), session.temporarySettings());
            return 0;
        }
        // The engine takes the request up at its next slow poll, a few
        // seconds in; once it has, a return to idle without the done flag is
        // the cancel gesture.
        if (engine->IsPress()) {
            capturing = true;
        } else if (capturing) {
            display.finishBar();
            return fail(1,
                        "calibration cancelled (the centre of the screen was held); "
                        "settings left unchanged");
        }
        const int target = progress[0] < kTargets ? progress[0] : 0;
        display.show(target, progress[1]);
    }
    display.finishBar();
    if (ShutdownSignals::requested()) {
        return fail(1, "interrupted; settings left unchanged");
    }
    return fail(1, "input ended before the calibration finished (at the " +
                       std::string(kTargetNames[display.target() < 0 ? 0 : display.target()]) +
                       " target); settings left unchanged");
}

}  // namespace wren::tools
