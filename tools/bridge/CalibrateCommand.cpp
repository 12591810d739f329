// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "CalibrateCommand.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <wren/DspCalibrate.h>
#include <wren/DspLib.h>
#include <wren/Memory.h>
#include "BridgeSession.h"
#include "CalibrationPlan.h"
#include "CheckTouch.h"
#include "CommandSupport.h"
#include "ShutdownSignals.h"

namespace wren::tools {

namespace {

constexpr int kTargets = CalibrationPlan::kTargets;
constexpr int kChecks = CalibrationPlan::kChecks;
constexpr int kCapturedCount = 101;  // stable samples the library collects per target
// The check's millimetres need a screen size; without --screen-mm the
// error is judged on a common 10.1-inch 16:9 panel.
constexpr ScreenSize kAssumedScreen{223.0, 126.0};

int fail(int code, const std::string& message) {
    printError("calibrate", message);
    return code;
}

// Tells the person where to touch: one line on stdout per target or check
// point (with a map of the screen when asked), a progress bar on stderr when
// it is a terminal.
class TargetDisplay {
  public:
    TargetDisplay(const CalibrationPlan& plan, const ScreenSize& size, bool map)
        : plan(plan), size(size), map(map), bar(::isatty(STDERR_FILENO) == 1) {}

    void show(int target, int count) {
        if (target != shown) {
            finishBar();
            shown = target;
            std::printf("Touch the %s target at %s and hold still (%d of %d)\n",
                        plan.targets[target].name.c_str(),
                        describePosition(plan.targets[target], size).c_str(), target + 1, kTargets);
            drawMap(target, -1);
            std::fflush(stdout);
            drawn = -1;
        }
        if (bar && count != drawn) {
            drawn = count;
            const int width = 30;
            const int filled = count >= kCapturedCount ? width : count * width / kCapturedCount;
            std::fprintf(stderr, "\r  %-12s [%.*s%*s] %3d%%", plan.targets[target].name.c_str(),
                         filled, "##############################", width - filled, "",
                         count >= kCapturedCount ? 100 : count * 100 / kCapturedCount);
            std::fflush(stderr);
        }
    }

    void showCheck(int check) {
        finishBar();
        std::printf(
            "Lift the finger, then touch the %s check point at %s and hold still "
            "(check %d of %d)\n",
            plan.checks[check].name.c_str(), describePosition(plan.checks[check], size).c_str(),
            check + 1, kChecks);
        drawMap(kTargets, check);
        std::fflush(stdout);
    }

    void finishBar() {
        if (bar && drawn >= 0) {
            std::fputc('\n', stderr);
            drawn = -1;
        }
    }

    int target() const { return shown; }

  private:
    // '+' where to touch now, 'o' the targets done, '.' those to come.
    void drawMap(int target, int check) const {
        if (!map) return;
        std::vector<ScreenMark> marks(std::begin(plan.targets), std::end(plan.targets));
        std::string symbols;
        for (int i = 0; i < kTargets; ++i) symbols += i < target ? 'o' : i == target ? '+' : '.';
        if (check >= 0) {
            marks.push_back(plan.checks[check]);
            symbols += '+';
        }
        std::fputs(drawScreenMap(marks, symbols, size).c_str(), stdout);
    }

    const CalibrationPlan& plan;
    ScreenSize size;
    bool map = false;
    bool bar = false;
    int shown = -1;
    int drawn = -1;
};

void printReferences(const CalibrationPlan& plan, const std::string& path, bool temporary) {
    const Memory* m = Memory::getInstance();
    const float sensor[kTargets][2] = {{m->Calib_Ref_TL_SA, m->Calib_Ref_TL_SB},
                                       {m->Calib_Ref_TR_SA, m->Calib_Ref_TR_SB},
                                       {m->Calib_Ref_BL_SA, m->Calib_Ref_BL_SB}};
    if (temporary) {
        std::printf(
            "Calibration stored in a temporary settings file (pass --config FILE to keep "
            "it):\n");
    } else {
        std::printf("Calibration stored in %s:\n", path.c_str());
    }
    for (int i = 0; i < kTargets; ++i) {
        std::printf("  %-12s sensor a=%.6f b=%.6f  ->  screen x=%.6f y=%.6f\n",
                    plan.targets[i].name.c_str(), static_cast<double>(sensor[i][0]),
                    static_cast<double>(sensor[i][1]), plan.targets[i].x, plan.targets[i].y);
    }
}

// One run over a frame source: the three targets, then the check touches.
class CalibrationRun {
  public:
    CalibrationRun(FrameSource& source, DspLib& library, const CalibrationPlan& plan,
                   const ScreenSize& size, bool map)
        : source(source),
          library(library),
          plan(plan),
          display(plan, size, map),
          buffer(static_cast<std::size_t>(BridgeSession::bufferBytes(source.frameBytes()))) {}

    // 0 once the library has captured all three targets and the run is
    // stopped, else the exit code after saying why.
    int captureTargets();
    // Measures each check point; false (with *code and a message) when the
    // input ends or fails first. errorsMm gets each check's error.
    bool measureChecks(const ScreenSize& judgedOn, double* errorsMm, int* code);

  private:
    // One frame through the library. False at the end of the input or on a
    // stop request; *code is then the exit code (the message printed).
    bool step(dspOutData* out, std::int64_t* timeUs, int* code);

    FrameSource& source;
    DspLib& library;
    const CalibrationPlan& plan;
    TargetDisplay display;
    std::vector<unsigned char> buffer;
    bool ended = false;
};

bool CalibrationRun::step(dspOutData* out, std::int64_t* timeUs, int* code) {
    std::string error;
    const FrameSource::Status status = ShutdownSignals::requested()
                                           ? FrameSource::Status::End
                                           : source.next(buffer.data(), timeUs, &error);
    if (status == FrameSource::Status::Frame) {
        *out = library.process(buffer.data(), static_cast<int>(buffer.size()));
        return true;
    }
    display.finishBar();
    ended = status == FrameSource::Status::End;
    if (ShutdownSignals::requested()) {
        *code = fail(1, "interrupted; settings left unchanged");
    } else if (status != FrameSource::Status::End) {
        *code = fail(1, error + "; settings left unchanged");
    } else {
        *code = 1;  // the caller says where the input ended
    }
    return false;
}

int CalibrationRun::captureTargets() {
    const DspCalibrate* engine = DspCalibrate::getInstance();
    library.startCalibrate();
    display.show(0, 0);
    // out[0] and out[1] are left alone while no target counts, so the start
    // values name the first target at no progress.
    unsigned char progress[3] = {0, 0, 0};
    bool capturing = false;
    dspOutData out;
    std::int64_t timeUs = 0;
    int code = 0;
    while (step(&out, &timeUs, &code)) {
        library.getCalibrateData(progress);
        if (progress[2] == 1) {
            display.show(kTargets - 1, kCapturedCount);
            display.finishBar();
            // Computes the new calibration and writes the library's private
            // copy of the settings; the settings file changes only on commit.
            library.stopCalibrate();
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
        display.show(progress[0] < kTargets ? progress[0] : 0, progress[1]);
    }
    if (ended && !ShutdownSignals::requested()) {
        const int at = display.target() < 0 ? 0 : display.target();
        return fail(1, "input ended before the calibration finished (at the " +
                           plan.targets[at].name + " target); settings left unchanged");
    }
    return code;
}

bool CalibrationRun::measureChecks(const ScreenSize& judgedOn, double* errorsMm, int* code) {
    for (int i = 0; i < kChecks; ++i) {
        display.showCheck(i);
        CheckTouch touch;
        dspOutData out;
        std::int64_t timeUs = 0;
        while (!touch.add(timeUs, out)) {
            if (!step(&out, &timeUs, code)) {
                if (ended && !ShutdownSignals::requested())
                    *code = fail(1, "input ended before the " + plan.checks[i].name +
                                        " check touch; settings left unchanged");
                return false;
            }
        }
        const double dxMm = (touch.x() - plan.checks[i].x) * judgedOn.widthMm;
        const double dyMm = (touch.y() - plan.checks[i].y) * judgedOn.heightMm;
        errorsMm[i] = std::hypot(dxMm, dyMm);
        std::printf("  %-12s check reported at x=%.4f y=%.4f: %.1f mm off\n",
                    plan.checks[i].name.c_str(), touch.x(), touch.y(), errorsMm[i]);
        std::fflush(stdout);
    }
    return true;
}

// The message for the worst check beyond the limit, or "" when all pass.
std::string refusal(const CalibrationPlan& plan, const double* errorsMm, double limitMm,
                    bool sizeAssumed) {
    int worst = 0;
    for (int i = 1; i < kChecks; ++i) {
        if (errorsMm[i] > errorsMm[worst]) worst = i;
    }
    if (!(errorsMm[worst] > limitMm)) return "";
    char text[256];
    std::snprintf(text, sizeof text,
                  "calibration refused: the %s check touch was reported %.1f mm from its point "
                  "(limit %.1f mm%s), so a target was touched off its mark; settings left "
                  "unchanged, run it again",
                  plan.checks[worst].name.c_str(), errorsMm[worst], limitMm,
                  sizeAssumed ? " on an assumed 223 x 126 mm screen; give --screen-mm" : "");
    return text;
}

int checkOptions(const CalibrateOptions& options, ScreenSize* size,
                 std::vector<TargetMiss>* misses) {
    if (options.input.empty() == !options.simulate) {
        return fail(2, "give exactly one of --input PATH and --simulate");
    }
    if (!options.screenMm.empty() &&
        !parseScreenMm(options.screenMm, &size->widthMm, &size->heightMm)) {
        return fail(2, "--screen-mm takes WIDTHxHEIGHT in millimetres, for example 223x126");
    }
    if (!options.misses.empty() && !options.simulate) {
        return fail(2, "--simulate-miss only applies to --simulate");
    }
    for (const std::string& text : options.misses) {
        TargetMiss miss;
        std::string error;
        if (!parseTargetMiss(text, &miss, &error)) return fail(2, error);
        misses->push_back(miss);
    }
    return 0;
}

}  // namespace

int runCalibrate(const CalibrateOptions& options) {
    ScreenSize size;
    std::vector<TargetMiss> misses;
    if (const int code = checkOptions(options, &size, &misses); code != 0) {
        return code;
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
    // The targets are the settings', known once the session has read them.
    auto follow = [&misses](sim::Scenario& scenario, std::string* error) {
        return followPlan(scenario, CalibrationPlan::fromSettings(*Memory::getInstance()), misses,
                          error);
    };
    const int prepared =
        options.simulate
            ? session.openScenario("calibration", options.frameSize, options.config, 0, false,
                                   &source, follow)
            : session.openLive(options.input, options.frameSize, options.config, 0, &source);
    if (prepared != 0) {
        return prepared;
    }
    if (source == nullptr) {
        return fail(1, "interrupted; settings left unchanged");
    }

    const CalibrationPlan plan = CalibrationPlan::fromSettings(*Memory::getInstance());
    CalibrationRun run(*source, session.library(), plan, size, options.show);
    if (const int code = run.captureTargets(); code != 0) {
        return code;
    }
    const ScreenSize judgedOn = size.known() ? size : kAssumedScreen;
    double errorsMm[kChecks] = {};
    int code = 0;
    if (!run.measureChecks(judgedOn, errorsMm, &code)) {
        return code;
    }
    const std::string refused = refusal(plan, errorsMm, options.checkLimitMm, !size.known());
    if (!refused.empty()) {
        return fail(1, refused);
    }
    std::string error;
    if (!session.commitSettings(&error)) {
        return fail(1, error);
    }
    printReferences(plan, session.settingsPath(), session.temporarySettings());
    return 0;
}

}  // namespace wren::tools
