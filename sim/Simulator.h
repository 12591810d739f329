// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Capture.h"
#include "FrameBuilder.h"
#include "FrameClock.h"
#include "GaussianNoise.h"
#include "Scenario.h"
#include "SensorEffects.h"
#include "SensorLayout.h"

namespace wren::sim {

struct SimulatorOptions {
    double rateHz = 100.0;        // frames per second
    double noiseCounts = 1.0;     // standard deviation of the per-sample noise, in counts
    double driftPerMinute = 2.0;  // largest baseline drift of a sample, counts per minute
    std::uint64_t seed = 1;
    FrameLayout frame;                 // frame size and split
    SensorLayout layout;               // screen-to-sensor map
    int senseMode = 0;                 // recorded in the header; 0 takes the scenario's
    double fingerCounts = 40.0;        // rise of a full finger above the background, in counts
    double fingerWidth = 3.0;          // full width at half maximum of a finger's bump, in samples
    double baselineMinCounts = 20.0;   // per-sample background drawn uniformly from this range;
    double baselineMaxCounts = 230.0;  // with a finger on top, high samples wrap past 255
    double rampS = 0.02;               // touch-down and lift ramp of the bump
    std::int64_t startUs = FrameClock::kSessionStartUs;  // first timestamp
    SensorEffects effects;  // clipping, faults, glitches, steps, ...; all off by default
};

// Turns a scenario into capture frames with ground truth: per frame, every
// finger in contact puts one Gaussian bump on line A at its sensor coordinate
// a and one on line B at b, on top of a per-sample background, a linear drift
// per sample and Gaussian noise; readings are rounded and wrapped to 8 bits
// and laid out as the host hands them to the library. Deterministic for a
// seed. The effects of options.effects and the scenario's own events come on
// top; each draws its randomness from a stream of its own, so that with all
// of them off the frames are exactly the plain model's.
class Simulator {
  public:
    Simulator(Scenario scenario, SimulatorOptions options);

    // False with a message for options no capture can carry (rate, noise,
    // frame size, split, finger size out of range).
    static bool validate(const SimulatorOptions& options, std::string* error);

    // The capture header for these frames.
    CaptureHeader header() const;
    // round(duration x rate) frames.
    int frameCount() const;
    // The next frame; false after the last one.
    bool next(CaptureFrame* frame);
    // Header and every frame.
    Capture run();

  private:
    std::vector<double> background(int n, GaussianNoise& random) const;
    // Counts the events add to sample i of a line at tS (ambient steps and
    // burst noise).
    double eventCounts(int line, int i, double tS);
    void applyFaultsAndGlitches(int line, std::vector<unsigned char>& samples) const;
    std::int64_t timestampUs();
    // The frame at index, whether or not it will be dropped; false past the end.
    bool render(CaptureFrame* frame);

    Scenario scenario;
    SimulatorOptions options;
    FrameBuilder builder;
    GaussianNoise noise;
    GaussianNoise burstNoise;
    GaussianNoise timing;                // jitter and dropped frames
    SensorEvents events;                 // the scenario's and the options'
    std::vector<SampleFault> faults;     // the scenario's and the options'
    std::vector<double> baseA, baseB;    // counts
    std::vector<double> driftA, driftB;  // counts per minute
    std::vector<bool> deadA, deadB;
    int index = 0;
    std::int64_t lastUs = 0;
};

}  // namespace wren::sim
