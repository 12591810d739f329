// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#include "Simulator.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include <wren/DspLib.h>

namespace wren::sim {

namespace {

// The background and drift come from a stream of their own, so that the same
// seed gives the same sensor whatever the noise level.
constexpr std::uint64_t kSensorStream = 0x9e3779b97f4a7c15ULL;

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

Simulator::Simulator(Scenario s, SimulatorOptions o)
    : scenario(std::move(s)), options(std::move(o)), builder(options.frame), noise(options.seed) {
    GaussianNoise sensor(options.seed ^ kSensorStream);
    baseA = background(options.frame.lineALength(), sensor);
    baseB = background(options.frame.lineBLength(), sensor);
    for (std::size_t i = 0; i < baseA.size(); ++i)
        driftA.push_back(options.driftPerMinute * (2.0 * sensor.uniform() - 1.0));
    for (std::size_t i = 0; i < baseB.size(); ++i)
        driftB.push_back(options.driftPerMinute * (2.0 * sensor.uniform() - 1.0));
}

std::vector<double> Simulator::background(int n, GaussianNoise& random) const {
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(options.baselineMinCounts +
                      (options.baselineMaxCounts - options.baselineMinCounts) * random.uniform());
    return out;
}

bool Simulator::validate(const SimulatorOptions& o, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!(o.rateHz >= 1.0 && o.rateHz <= 10000.0))
        return fail("rate must be 1 to 10000 frames per second");
    if (!(o.noiseCounts >= 0.0 && o.noiseCounts <= 100.0))
        return fail("noise must be 0 to 100 counts");
    if (!std::isfinite(o.driftPerMinute) || std::fabs(o.driftPerMinute) > 1000.0)
        return fail("drift must be -1000 to 1000 counts per minute");
    if (o.frame.frameSize < 9 || o.frame.frameSize > 256)
        return fail("frame size must be 9 to 256 bytes");
    if (o.frame.split0 < 1 || o.frame.split1 < 1 ||
        o.frame.split0 + o.frame.split1 > o.frame.frameSize)
        return fail("split0 and split1 must be at least 1 and add up to at most the frame size");
    if (!(o.fingerCounts >= 0.0 && o.fingerCounts <= 255.0))
        return fail("finger height must be 0 to 255 counts");
    if (!(o.fingerWidth > 0.0 && o.fingerWidth <= 64.0))
        return fail("finger width must be above 0 and at most 64 samples");
    return true;
}

CaptureHeader Simulator::header() const {
    CaptureHeader h;
    h.frameSize = options.frame.frameSize;
    h.frameBytes = DspLib::requiredBufferSize(options.frame.frameSize);
    h.split0 = options.frame.split0;
    h.split1 = options.frame.split1;
    h.rateHz = options.rateHz;
    h.senseMode =
        options.senseMode == 1 || options.senseMode == 2 ? options.senseMode : scenario.senseMode;
    h.hasLayout = true;
    h.layout = options.layout;
    h.truthFingers = static_cast<int>(scenario.fingers.size());
    h.calibrationRun = scenario.calibrationRun;
    h.source = "simulate " + scenario.name + " rate=" + number(options.rateHz) +
               " noise=" + number(options.noiseCounts) +
               " drift=" + number(options.driftPerMinute) + " seed=" + std::to_string(options.seed);
    return h;
}

int Simulator::frameCount() const {
    return static_cast<int>(std::lround(scenario.durationS * options.rateHz));
}

bool Simulator::next(CaptureFrame* frame) {
    if (index >= frameCount()) return false;
    const double tS = index / options.rateHz;
    frame->timestampUs = options.startUs + std::llround(index * 1e6 / options.rateHz);
    LineSignal lineA;
    LineSignal lineB;
    lineA.baseline = 0.0;
    lineB.baseline = 0.0;
    lineA.perPixelOffset.resize(baseA.size());
    lineB.perPixelOffset.resize(baseB.size());
    for (std::size_t i = 0; i < baseA.size(); ++i)
        lineA.perPixelOffset[i] =
            baseA[i] + driftA[i] * tS / 60.0 + options.noiseCounts * noise.next();
    for (std::size_t i = 0; i < baseB.size(); ++i)
        lineB.perPixelOffset[i] =
            baseB[i] + driftB[i] * tS / 60.0 + options.noiseCounts * noise.next();
    frame->truth.clear();
    for (std::size_t f = 0; f < scenario.fingers.size(); ++f) {
        const FingerSample finger = scenario.sample(static_cast<int>(f), tS, options.rampS);
        frame->truth.push_back({finger.position.x, finger.position.y, finger.down});
        if (finger.level <= 0.0) continue;
        double a = 0.0;
        double b = 0.0;
        options.layout.toSensor(finger.position.x, finger.position.y, &a, &b);
        const double height = options.fingerCounts * finger.level;
        lineA.bumps.push_back({a, height * finger.strengthA, options.fingerWidth});
        lineB.bumps.push_back({b, height * finger.strengthB, options.fingerWidth});
    }
    frame->bytes = builder.build(lineA, lineB);
    ++index;
    return true;
}

Capture Simulator::run() {
    Capture capture;
    capture.header = header();
    CaptureFrame frame;
    while (next(&frame)) capture.frames.push_back(frame);
    return capture;
}

}  // namespace wren::sim
