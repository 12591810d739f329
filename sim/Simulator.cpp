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
// Burst noise has its own stream, so adding a burst leaves the ordinary noise of all frames
// unchanged.
constexpr std::uint64_t kBurstStream = 0xbf58476d1ce4e5b9ULL;
// Shared by timestamp jitter and frame drops: switching jitter on changes which frames are lost
// for a given seed, but not the samples in them.
constexpr std::uint64_t kTimingStream = 0x94d049bb133111ebULL;

// %g keeps six significant digits, which is enough for the source line; the header carries the
// exact rate in its own field.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

// The initialisers read the options member, because o has been moved from. Members are initialised
// in the order the class declares them, so options must be declared ahead of builder and the
// random streams. The values are used as given; validate() belongs before construction.
Simulator::Simulator(Scenario s, SimulatorOptions o)
    : scenario(std::move(s)),
      options(std::move(o)),
      builder(options.frame),
      noise(options.seed),
      burstNoise(options.seed ^ kBurstStream),
      timing(options.seed ^ kTimingStream) {
    events = scenario.events;
    events.add(options.effects.events);
    deadA.assign(static_cast<std::size_t>(options.frame.lineALength()), false);
    deadB.assign(static_cast<std::size_t>(options.frame.lineBLength()), false);
    faults = scenario.faults;
    // The options' faults follow the scenario's, so where both make the same sample stick, the
    // options' value is written last and wins.
    faults.insert(faults.end(), options.effects.faults.begin(), options.effects.faults.end());
    for (const SampleFault& fault : faults) {
        // Dead samples become one flag per sample here, while stuck ones are applied to the
        // finished bytes later. A scenario is written without knowing the frame size, so a sample
        // past the end of the line is skipped.
        std::vector<bool>& dead = fault.line == kLineA ? deadA : deadB;
        if (fault.kind == SampleFault::Kind::Dead && fault.sample < static_cast<int>(dead.size()))
            dead[fault.sample] = true;
    }
    // One stream supplies baseA, baseB, driftA and driftB in this order. Reordering the draws, or
    // adding one between them, would give a different sensor for the same seed.
    GaussianNoise sensor(options.seed ^ kSensorStream);
    baseA = background(options.frame.lineALength(), sensor);
    baseB = background(options.frame.lineBLength(), sensor);
    // Each sample gets its own drift between minus and plus driftPerMinute: with 10 counts per
    // minute, a draw of 0.25 gives -5.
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
    // The negated range test also refuses NaN, for which both comparisons are false. The rate is a
    // divisor later on, so it must not be zero.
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
    const SensorEffects& e = o.effects;
    if (!(e.crosstalk >= 0.0 && e.crosstalk <= 0.5)) return fail("crosstalk must be 0 to 0.5");
    if (!(e.jitterUs >= 0.0 && e.jitterUs <= 1e6))
        return fail("timestamp jitter must be 0 to 1000000 us");
    if (!(e.dropRate >= 0.0 && e.dropRate <= 0.5)) return fail("drop rate must be 0 to 0.5");
    // Uses the line lengths of the frame, so it comes after the checks of frame size and splits.
    auto fits = [&o](int line, int sample) {
        return sample >= 0 &&
               sample < (line == kLineA ? o.frame.lineALength() : o.frame.lineBLength());
    };
    for (const SampleFault& f : e.faults)
        if (!fits(f.line, f.sample) || f.value < 0 || f.value > 255)
            return fail("sample " + std::to_string(f.sample) + " is not on line " +
                        (f.line == kLineA ? "A" : "B"));
    // Ambient steps need no such check: eventCounts() compares their range with existing indices,
    // so samples beyond the line simply match nothing.
    for (const Glitch& g : e.events.glitches)
        if (!fits(g.line, g.sample) || g.mask < 1 || g.mask > 255)
            return fail("glitch at sample " + std::to_string(g.sample) + " is not on line " +
                        (g.line == kLineA ? "A" : "B"));
    return true;
}

CaptureHeader Simulator::header() const {
    CaptureHeader h;
    h.frameSize = options.frame.frameSize;
    h.frameBytes = DspLib::requiredBufferSize(options.frame.frameSize);
    h.split0 = options.frame.split0;
    h.split1 = options.frame.split1;
    h.rateHz = options.rateHz;
    // Any option value other than 1 or 2 leaves the choice to the scenario.
    h.senseMode =
        options.senseMode == 1 || options.senseMode == 2 ? options.senseMode : scenario.senseMode;
    h.hasLayout = true;
    h.layout = options.layout;
    // Matches the truth entries in every frame, since render() adds one per finger even while it
    // is lifted.
    h.truthFingers = static_cast<int>(scenario.fingers.size());
    h.calibrationRun = scenario.calibrationRun;
    h.source = "simulate " + scenario.name + " rate=" + number(options.rateHz) +
               " noise=" + number(options.noiseCounts) +
               " drift=" + number(options.driftPerMinute) +
               " seed=" + std::to_string(options.seed) + options.effects.describe();
    return h;
}

// Frames count from 0, so 7 s at 100 frames per second give 700 frames, the last at 6.99 s.
int Simulator::frameCount() const {
    return static_cast<int>(std::lround(scenario.durationS * options.rateHz));
}

// Steps that overlap add up, and a step stays on once reached. A burst includes its start but not
// its end: 5 s for 0.1 s covers 5.0 up to just below 5.1. Random numbers are drawn only inside a
// burst, one per sample and burst, which is why this method is not const.
double Simulator::eventCounts(int line, int i, double tS) {
    double extra = 0.0;
    for (const AmbientStep& step : events.steps) {
        const bool onLine = step.line < 0 || step.line == line;
        if (onLine && tS >= step.tS && i >= step.first && (step.last < 0 || i <= step.last))
            extra += step.counts;
    }
    for (const InterferenceBurst& burst : events.bursts)
        if (tS >= burst.startS && tS < burst.startS + burst.durationS)
            extra += burst.sigmaCounts * burstNoise.next();
    return extra;
}

// Stuck values go in first, so a glitch can still corrupt them: 255 with mask 0x80 becomes 127.
void Simulator::applyFaultsAndGlitches(int line, std::vector<unsigned char>& samples) const {
    for (const SampleFault& fault : faults)
        if (fault.kind == SampleFault::Kind::Stuck && fault.line == line &&
            fault.sample < static_cast<int>(samples.size()))
            samples[fault.sample] = static_cast<unsigned char>(fault.value);
    for (const Glitch& glitch : events.glitches)
        if (glitch.line == line && std::llround(glitch.tS * options.rateHz) == index &&
            glitch.sample < static_cast<int>(samples.size()))
            samples[glitch.sample] ^= static_cast<unsigned char>(glitch.mask);
}

std::int64_t Simulator::timestampUs() {
    // Computed from the frame number, not by adding up periods, so rounding does not build up: at
    // 300 frames per second frame 1 is at 3333 us and frame 3 at 10000 us.
    std::int64_t t = options.startUs + std::llround(index * 1e6 / options.rateHz);
    if (options.effects.jitterUs > 0.0) {
        t += std::llround(options.effects.jitterUs * timing.next());
        // Large jitter could place a frame before the previous one; it then gets the same
        // timestamp.
        if (t < lastUs) t = lastUs;
    }
    lastUs = t;
    return t;
}

bool Simulator::next(CaptureFrame* frame) {
    // A dropped frame is scanned (it uses its share of every random stream)
    // and never handed over, so that the frames that do arrive are the same
    // as without drops.
    while (render(frame)) {
        const bool dropped =
            options.effects.dropRate > 0.0 && timing.uniform() < options.effects.dropRate;
        // Advances after rendering, because render(), the timestamp and the glitch test all read
        // index as the current frame. Dropped frames count too.
        ++index;
        if (!dropped) return true;
    }
    return false;
}

bool Simulator::render(CaptureFrame* frame) {
    if (index >= frameCount()) return false;
    // The nominal time, without jitter: a late timestamp does not change what the sensor saw.
    const double tS = index / options.rateHz;
    frame->timestampUs = timestampUs();
    LineSignal lineA;
    LineSignal lineB;
    lineA.baseline = 0.0;
    lineB.baseline = 0.0;
    lineA.perPixelOffset.resize(baseA.size());
    lineB.perPixelOffset.resize(baseB.size());
    // Noise is drawn even at level zero and always line A before line B, so each sample keeps its
    // place in the stream. Drift is per minute: 6 counts per minute add 3 after 30 s.
    for (std::size_t i = 0; i < baseA.size(); ++i)
        lineA.perPixelOffset[i] =
            baseA[i] + driftA[i] * tS / 60.0 + options.noiseCounts * noise.next();
    for (std::size_t i = 0; i < baseB.size(); ++i)
        lineB.perPixelOffset[i] =
            baseB[i] + driftB[i] * tS / 60.0 + options.noiseCounts * noise.next();
    if (!events.steps.empty() || !events.bursts.empty()) {
        for (std::size_t i = 0; i < baseA.size(); ++i)
            lineA.perPixelOffset[i] += eventCounts(kLineA, static_cast<int>(i), tS);
        for (std::size_t i = 0; i < baseB.size(); ++i)
            lineB.perPixelOffset[i] += eventCounts(kLineB, static_cast<int>(i), tS);
    }
    for (LineSignal* line : {&lineA, &lineB}) {
        line->crosstalk = options.effects.crosstalk;
        line->digitise = options.effects.digitise;
    }
    lineA.dead = deadA;
    lineB.dead = deadB;
    frame->truth.clear();
    for (std::size_t f = 0; f < scenario.fingers.size(); ++f) {
        const FingerSample finger = scenario.sample(static_cast<int>(f), tS, options.rampS);
        // Recorded in screen coordinates and before the level test, so entry f is always finger f,
        // whether it is down or not.
        frame->truth.push_back({finger.position.x, finger.position.y, finger.down});
        if (finger.level <= 0.0) continue;
        double a = 0.0;
        double b = 0.0;
        options.layout.toSensor(finger.position.x, finger.position.y, &a, &b);
        // The level scales both lines and the strengths scale each one: 100 counts at level 0.5
        // with strength 0.6 give a peak of 30.
        const double height = options.fingerCounts * finger.level;
        // A width of zero or less in the script means the option's default; likewise the shape
        // falls back to the option unless the stroke asks for a flat top.
        const double width = finger.widthSamples > 0.0 ? finger.widthSamples : options.fingerWidth;
        const PulseShape shape = finger.flatTop ? PulseShape::FlatTop : options.effects.fingerShape;
        lineA.bumps.push_back({a, height * finger.strengthA, width, shape});
        lineB.bumps.push_back({b, height * finger.strengthB, width, shape});
    }
    std::vector<unsigned char> samplesA =
        FrameBuilder::renderLine(lineA, options.frame.lineALength());
    std::vector<unsigned char> samplesB =
        FrameBuilder::renderLine(lineB, options.frame.lineBLength());
    // Works on the digitised bytes, so noise, drift and crosstalk no longer affect a stuck value.
    applyFaultsAndGlitches(kLineA, samplesA);
    applyFaultsAndGlitches(kLineB, samplesB);
    frame->bytes = builder.buildFromSamples(samplesA, samplesB);
    return true;
}

// Collects from the current frame onwards, so frames already taken through next() are not
// repeated.
Capture Simulator::run() {
    Capture capture;
    capture.header = header();
    CaptureFrame frame;
    while (next(&frame)) capture.frames.push_back(frame);
    return capture;
}

}  // namespace wren::sim
